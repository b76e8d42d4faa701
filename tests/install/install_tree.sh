#!/usr/bin/env bash
# cmake --install into a temporary prefix places the program, its help file, the menu entry,
# the AppStream metadata and the theme icons; the autostart entry only as its own component.
set -uo pipefail
BUILD=${1:?usage: install_tree.sh BUILD_DIR}
ID=com.example.quorvane
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d /tmp/quorvane-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

cmake --install "$BUILD" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

expected=(
    bin/quorvane
    share/quorvane/Quorvane.hlp
    share/applications/$ID.desktop
    share/metainfo/$ID.metainfo.xml
)
for f in "${expected[@]}"; do
    [ -s "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/quorvane" ] || fail "bin/quorvane is not executable"

# Nothing else lands in the tree (no test programs, no benchmarks, no autostart entry).
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "installed files differ:
$(diff <(echo "$wanted") <(echo "$actual"))"

# The menu entry and the metadata point at the program and the icon by the same id.
grep -qx "Exec=quorvane" "$prefix/share/applications/$ID.desktop" || fail "desktop Exec"
grep -qx "Icon=$ID" "$prefix/share/applications/$ID.desktop" || fail "desktop Icon"
grep -q "<launchable type=\"desktop-id\">$ID.desktop</launchable>" \
    "$prefix/share/metainfo/$ID.metainfo.xml" || fail "metainfo launchable"

# The optional component adds the autostart entry and nothing else.
cmake --install "$BUILD" --prefix "$prefix" --component autostart >"$tmp/autostart.log" 2>&1 ||
    { cat "$tmp/autostart.log" >&2; fail "autostart component install failed"; }
[ -s "$prefix/etc/xdg/autostart/$ID.desktop" ] || fail "autostart entry missing"
n=$(cd "$prefix" && find . -type f | wc -l)
[ "$n" -eq $((${#expected[@]} + 1)) ] || fail "autostart component installed $n files in all"

echo "install tree ok: ${#expected[@]} files, autostart component separate"
