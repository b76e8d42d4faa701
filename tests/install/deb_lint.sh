#!/usr/bin/env bash
# The two Debian packages as CPack builds them, without installing them: lintian finds no
# error or warning; each carries its machine-readable copyright file (MIT) and a changelog
# whose latest entry is the package's version; the autostart entry is a configuration file;
# the manual page is there; and the package, its AppStream metadata, its copyright file and
# the About box give the same homepage and addresses.
set -uo pipefail
BUILD=${1:?usage: deb_lint.sh BUILD_DIR}
ID=com.example.quorvane
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh test)"

tmp=$(mktemp -d /tmp/quorvane-deblint.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cpack --config "$BUILD/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$tmp"/pkg/quorvane_*_*.deb 2>/dev/null | head -n1)
auto=$(ls "$tmp"/pkg/quorvane-autostart_*_all.deb 2>/dev/null | head -n1)
[ -n "$deb" ] && [ -n "$auto" ] || fail "cpack made: $(ls "$tmp/pkg")"

# Every tag down to the pedantic ones is printed; errors and warnings fail.
lintian --profile debian --display-info --pedantic --fail-on error,warning "$deb" "$auto" \
    >"$tmp/lintian.log" 2>&1
status=$?
grep -v '^running with root privileges' "$tmp/lintian.log"
[ "$status" -eq 0 ] || fail "lintian exited with $status"
grep -q '^[EW]: ' "$tmp/lintian.log" && fail "lintian reports errors or warnings"

for pkg in "$deb" "$auto"; do
    name=$(dpkg-deb -f "$pkg" Package)
    version=$(dpkg-deb -f "$pkg" Version)
    root=$tmp/$name
    dpkg-deb -x "$pkg" "$root"
    doc=$root/usr/share/doc/$name
    # Machine-readable copyright: the format line, the project's copyright and the licence.
    head -n1 "$doc/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$name: copyright file is not in the machine-readable format"
    grep -qx 'Copyright: 2026 The Quorvane developers' "$doc/copyright" || fail "$name: copyright holder"
    [ "$(grep -c '^License: MIT$' "$doc/copyright")" = 2 ] || fail "$name: copyright file lacks License: MIT with its text"
    grep -q '^ Permission is hereby granted, free of charge' "$doc/copyright" || fail "$name: MIT licence text missing"
    # A native package's changelog, whose latest entry is this version.
    first=$(zcat "$doc/changelog.gz" | head -n1)
    [[ "$first" == "quorvane ($version) "* ]] || fail "$name $version: changelog begins with '$first'"
    # Long description: a synopsis line and at least one paragraph after it.
    [ "$(dpkg-deb -f "$pkg" Description | wc -l)" -ge 4 ] || fail "$name: description too short"
    homepage=$(dpkg-deb -f "$pkg" Homepage)
    [ -n "$homepage" ] || fail "$name: no Homepage"
    grep -qx "Source: $homepage" "$doc/copyright" || fail "$name: copyright Source is not $homepage"
done

# Conffiles: the autostart entry, and nothing in the main package (which has nothing in /etc).
dpkg-deb --ctrl-tarfile "$auto" | tar -x -O ./conffiles >"$tmp/conffiles" 2>/dev/null ||
    fail "autostart package has no conffiles"
[ "$(cat "$tmp/conffiles")" = "/etc/xdg/autostart/$ID.desktop" ] ||
    fail "autostart conffiles: $(cat "$tmp/conffiles")"
[ -z "$(find "$tmp/quorvane" -path "$tmp/quorvane/etc*" -print -quit)" ] || fail "main package installs into /etc"

main=$tmp/quorvane
[ -s "$main/usr/share/man/man1/quorvane.1.gz" ] || fail "no manual page in the package"

# One homepage and one set of addresses everywhere: the package's Homepage is the
# metadata's, the maintainer's address is the metadata's contact, and the About box shows it.
homepage=$(dpkg-deb -f "$deb" Homepage)
meta=$main/usr/share/metainfo/$ID.metainfo.xml
grep -q "<url type=\"homepage\">$homepage</url>" "$meta" || fail "metainfo homepage is not $homepage"
address=$(dpkg-deb -f "$deb" Maintainer | sed -nE 's/.*<([^>]+)>.*/\1/p')
[ -n "$address" ] || fail "Maintainer has no address"
[ "$(dpkg-deb -f "$auto" Maintainer)" = "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the packages' maintainers differ"
grep -q "<update_contact>$address</update_contact>" "$meta" || fail "metainfo update_contact is not $address"
LC_ALL=C grep -qaF "$address" "$main/usr/bin/quorvane" || fail "the About box does not show $address"
zcat "$main/usr/share/man/man1/quorvane.1.gz" >"$tmp/quorvane.1"
grep -qF "$homepage" "$tmp/quorvane.1" || fail "manual page lacks $homepage"
# The addresses the manual page gives are the About box's.
man_addresses=$(grep -oE '[A-Za-z0-9._-]+@[A-Za-z0-9.-]+\.[a-z]+' "$tmp/quorvane.1" | sort -u)
[ -n "$man_addresses" ] || fail "manual page gives no address"
for a in $man_addresses; do
    LC_ALL=C grep -qaF "$a" "$main/usr/bin/quorvane" || fail "manual page gives $a, which the About box does not show"
done
# The changelog's latest entry and the metadata's release of this version have one date.
version=$(dpkg-deb -f "$deb" Version)
trailer=$(zcat "$main/usr/share/doc/quorvane/changelog.gz" | grep -m1 '^ -- ' | sed -E 's/.*>  //')
released=$(date -u -d "$trailer" +%F) || fail "changelog date '$trailer' does not parse"
grep -q "<release version=\"$version\" date=\"$released\"/>" "$meta" ||
    fail "metainfo has no release $version dated $released (the changelog's date)"

echo "packages lint clean: $(basename "$deb") $(basename "$auto")"
