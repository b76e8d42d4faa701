#!/usr/bin/env bash
# cmake --install into a temporary prefix places the program, its help file, the manual page,
# the menu entry, the AppStream metadata and the theme icons; the autostart entry only as its
# own component.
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
    share/man/man1/quorvane.1.gz
    share/applications/$ID.desktop
    share/metainfo/$ID.metainfo.xml
    share/icons/hicolor/16x16/apps/$ID.png
    share/icons/hicolor/22x22/apps/$ID.png
    share/icons/hicolor/24x24/apps/$ID.png
    share/icons/hicolor/32x32/apps/$ID.png
    share/icons/hicolor/48x48/apps/$ID.png
    share/icons/hicolor/64x64/apps/$ID.png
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

# Each icon has its size, and the others are whole-multiple copies of the 16 or 32 pixel
# drawing, centred on transparency: no smoothing, no blur.
icons=$prefix/share/icons/hicolor
for s in 16 22 24 32 48 64; do
    got=$(identify -format '%wx%h' "$icons/${s}x${s}/apps/$ID.png") || fail "unreadable ${s} px icon"
    [ "$got" = "${s}x${s}" ] || fail "${s} px icon is $got"
done
same() { # same A B: pixel-identical images
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}
for s in 22 24; do
    convert "$icons/16x16/apps/$ID.png" -background none -gravity center -extent "${s}x${s}" "$tmp/$s.png"
    same "$tmp/$s.png" "$icons/${s}x${s}/apps/$ID.png" || fail "$s px icon is not the 16 px gauge centred"
done
convert "$icons/16x16/apps/$ID.png" -filter point -resize 300% "$tmp/48.png"
same "$tmp/48.png" "$icons/48x48/apps/$ID.png" || fail "48 px icon is not the 16 px gauge tripled"
convert "$icons/32x32/apps/$ID.png" -filter point -resize 200% "$tmp/64.png"
same "$tmp/64.png" "$icons/64x64/apps/$ID.png" || fail "64 px icon is not the 32 px gauge doubled"
# The gauge is drawn, not blank: the 16 px image holds its frame and both fill colours.
colours=$(convert "$icons/16x16/apps/$ID.png" -format %c histogram:info:- | grep -c .)
[ "$colours" -ge 4 ] || fail "16 px icon has only $colours colours"

# The manual page is compressed, renders without a groff or man warning, and has the sections
# a reader looks for.
man_page=$prefix/share/man/man1/quorvane.1.gz
gzip -t "$man_page" || fail "manual page is not gzip-compressed"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "manual page warnings: $man_warnings"
man_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_page" 2>/dev/null | col -b)
grep -q '^NAME' <<<"$man_text" && grep -q 'quorvane - processor load meter' <<<"$man_text" ||
    fail "manual page lacks its NAME line"
for section in SYNOPSIS DESCRIPTION DESKTOPS FILES ENVIRONMENT 'EXIT STATUS'; do
    grep -qx "$section" <<<"$man_text" || fail "manual page lacks the $section section"
done
# Every key of the settings file, under the file's real name and place.
for key in Frequency Style AlwaysOnTop StartStats ForegroundColor BackgroundColor Top Left Height Width \
    XDG_CONFIG_HOME/quorvane/QUORVANE.INI XDG_CONFIG_HOME XDG_RUNTIME_DIR WAYLAND_DISPLAY; do
    grep -qw -- "$key" <<<"$man_text" || fail "manual page does not mention $key"
done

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
