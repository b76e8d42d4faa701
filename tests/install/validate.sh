#!/usr/bin/env bash
# The installed menu entry, autostart entry and AppStream metadata pass the freedesktop and
# AppStream validators; the metadata declares the MIT licence, and its screenshot is a
# picture of this source tree under the homepage's address.
set -uo pipefail
BUILD=${1:?usage: validate.sh BUILD_DIR}
SRC=$(cd "$(dirname "$0")/../.." && pwd)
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

meta=$prefix/share/metainfo/$ID.metainfo.xml
# One value of the metadata, by XPath.
xml() { python3 -c 'import sys, xml.etree.ElementTree as E
print("\n".join((e.text or "").strip() for e in E.parse(sys.argv[1]).getroot().findall(sys.argv[2])))' "$meta" "$1"; }
[ "$(xml project_license)" = MIT ] || fail "project_license is '$(xml project_license)', not MIT"
homepage=$(xml "url[@type='homepage']")
[ -n "$homepage" ] || fail "metainfo has no homepage"
while IFS= read -r url; do
    [ "${url#"$homepage"/}" != "$url" ] || fail "metainfo URL $url is not under the homepage $homepage"
done < <(xml "url[@type='bugtracker']"; xml "screenshots/screenshot/image")
shot=$(xml "screenshots/screenshot[@type='default']/image")
[ -n "$shot" ] || fail "metainfo has no default screenshot"
# HOMEPAGE/raw/BRANCH/PATH names a file of this tree.
path=$(sed -E 's|^[^/]+//[^/]+/[^/]+/raw/[^/]+/||' <<<"$shot")
[ "$path" != "$shot" ] && [ -f "$SRC/$path" ] || fail "screenshot $shot names no file of the source tree"
[ -n "$(xml "screenshots/screenshot/caption")" ] || fail "screenshot has no caption"
[ "$(xml "content_rating[@type='oars-1.1']" | wc -l)" = 1 ] || fail "no OARS content rating"

cat "$tmp/as.log"
echo "desktop entries and AppStream metadata valid"
