#!/usr/bin/env bash
# The installed menu entry, autostart entry and AppStream metadata pass the freedesktop and
# AppStream validators.
set -uo pipefail
BUILD=${1:?usage: validate.sh BUILD_DIR}
ID=com.example.quorvane
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d /tmp/quorvane-validate.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
{ cmake --install "$BUILD" --prefix "$prefix" &&
  cmake --install "$BUILD" --prefix "$prefix" --component autostart; } >"$tmp/log" 2>&1 ||
    { cat "$tmp/log" >&2; fail "install failed"; }

for f in share/applications/$ID.desktop etc/xdg/autostart/$ID.desktop; do
    out=$(desktop-file-validate "$prefix/$f" 2>&1)
    # It exits 0 on hints too; any line of output is a finding.
    [ -z "$out" ] || fail "desktop-file-validate $f: $out"
done

appstreamcli validate --no-net --pedantic --explain "$prefix/share/metainfo/$ID.metainfo.xml" \
    >"$tmp/as.log" 2>&1 || { cat "$tmp/as.log" >&2; fail "appstreamcli validate"; }
# The metadata, menu entry and icons together, as a software centre reads them.
appstreamcli validate-tree --no-net "$prefix" >"$tmp/tree.log" 2>&1 ||
    { cat "$tmp/tree.log" >&2; fail "appstreamcli validate-tree"; }
cat "$tmp/as.log"
echo "desktop entries and AppStream metadata valid"
