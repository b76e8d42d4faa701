#!/usr/bin/env bash
# The Debian packages: built by CPack with their library dependencies found from the binary,
# installed with apt on this machine, `man quorvane` shows the manual page, `quorvane` started
# from PATH under Xvfb shows its tray icon, the autostart package adds its entry as a
# configuration file (an edit survives a reinstall, a removal keeps it), and purging both
# leaves none of their files or directories.
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=${1:?usage: deb_install.sh BUILD_DIR}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || { echo "SKIP: needs root or password-less sudo for apt"; exit 77; }
    sudo="sudo -n"
fi
for p in quorvane quorvane-autostart; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq '(^| )installed$'; then
        echo "SKIP: $p is already installed on this machine; not touching it"
        exit 77
    fi
done

e2e_init
apt_quiet() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=120 "$@"; }
INSTALLED=0
purge_packages()
{
    [ "$INSTALLED" = 1 ] || return 0
    local p present=()
    for p in quorvane-autostart quorvane; do
        # Removed packages keep their configuration files until purged.
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq ' (installed|config-files)$' && present+=("$p")
    done
    [ ${#present[@]} -eq 0 ] || apt_quiet purge "${present[@]}" >"$E2E_TMP/purge.log" 2>&1
    INSTALLED=0
}
trap 'e2e_cleanup_all' EXIT
e2e_cleanup_all()
{
    local keep=${E2E_KEEP:-}
    E2E_KEEP=1 e2e_cleanup
    purge_packages
    [ -z "$keep" ] && rm -rf "$E2E_TMP"
}

# Build the packages from this build tree.
cpack --config "$BUILD/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
    e2e_fail "cpack failed"
deb=$(ls "$E2E_TMP"/pkg/quorvane_*_*.deb 2>/dev/null | head -n1)
auto=$(ls "$E2E_TMP"/pkg/quorvane-autostart_*_all.deb 2>/dev/null | head -n1)
[ -n "$deb" ] && [ -n "$auto" ] || e2e_fail "cpack made: $(ls "$E2E_TMP/pkg")"
depends=$(dpkg-deb -f "$deb" Depends)
e2e_log "Depends: $depends"
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
    grep -q "\b$lib\b" <<<"$depends" || e2e_fail "Depends lacks $lib: $depends"
done
# The tray icon calls into Qt's platform plugin: the package holds to the Qt it was built for.
qt=$(dpkg-query -W -f='${Version}' libqt6core6 | sed 's/[+~-].*//')
grep -qF "qt6-base-abi (= $qt)" <<<"$depends" || e2e_fail "Depends lacks qt6-base-abi (= $qt): $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q '\bqt6-wayland\b' <<<"$recommends" || e2e_fail "Recommends lacks qt6-wayland: $recommends"
dpkg-deb -c "$auto" | grep "etc/xdg/autostart/com.example.quorvane.desktop" >/dev/null ||
    e2e_fail "autostart package lacks its entry"
dpkg-deb -c "$deb" | grep "etc/xdg/autostart" >/dev/null && e2e_fail "main package carries the autostart entry"

# Install with apt, which resolves those dependencies from the archive.
INSTALLED=1
# Without recommends, as on a minimal system: what the program needs to start on X11 (Qt's
# xcb plugin among it) must come from Depends alone.
apt_quiet install --no-install-recommends "$deb" >"$E2E_TMP/apt-install.log" 2>&1 || e2e_fail "apt-get install failed"
[ "$(command -v quorvane)" = /usr/bin/quorvane ] || e2e_fail "quorvane not on PATH as /usr/bin/quorvane"
files=$(dpkg -L quorvane)
for f in /usr/bin/quorvane /usr/share/quorvane/Quorvane.hlp \
    /usr/share/applications/com.example.quorvane.desktop \
    /usr/share/metainfo/com.example.quorvane.metainfo.xml \
    /usr/share/man/man1/quorvane.1.gz \
    /usr/share/doc/quorvane/copyright /usr/share/doc/quorvane/changelog.gz \
    /usr/share/icons/hicolor/16x16/apps/com.example.quorvane.png \
    /usr/share/icons/hicolor/64x64/apps/com.example.quorvane.png; do
    grep -qx "$f" <<<"$files" || e2e_fail "package does not list $f"
    [ -f "$f" ] || e2e_fail "$f not installed"
done

# The manual page, as a user asks for it.
man_text=$(MANPAGER=cat MANWIDTH=80 man quorvane 2>&1 | col -b) || e2e_fail "man quorvane failed: $man_text"
grep -q 'quorvane - processor load meter for the notification area' <<<"$man_text" ||
    e2e_fail "man quorvane does not show the page: $(head -n5 <<<"$man_text")"

# Start it by name from PATH with a tray host and see the icon embedded.
e2e_xvfb
e2e_tray trayer
e2e_start_app quorvane
icon=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon from the installed program"
e2e_log "installed program's tray icon: window $icon"
[ "$(readlink "/proc/$APP_PID/exe")" = /usr/bin/quorvane ] || e2e_fail "running binary is $(readlink "/proc/$APP_PID/exe")"
e2e_stop_pid "$APP_PID"

entry=/etc/xdg/autostart/com.example.quorvane.desktop
apt_quiet install "$auto" >>"$E2E_TMP/apt-install.log" 2>&1 || e2e_fail "autostart package install failed"
[ -f "$entry" ] || e2e_fail "autostart entry not installed"
files+=$'\n'$(dpkg -L quorvane-autostart)
# An administrator's edit of the entry survives installing the package again, and removing
# the package (not purging it) keeps the entry.
edit="X-Quorvane-Test-Edit=$$"
echo "$edit" >>"$entry"
apt_quiet install --reinstall "$auto" >>"$E2E_TMP/apt-install.log" 2>&1 || e2e_fail "autostart reinstall failed"
grep -qx "$edit" "$entry" || e2e_fail "reinstalling the autostart package overwrote the edited entry"
apt_quiet remove quorvane-autostart >>"$E2E_TMP/apt-install.log" 2>&1 || e2e_fail "autostart remove failed"
grep -qx "$edit" "$entry" || e2e_fail "removing the autostart package took the edited entry"

# Purge both: every file they listed is gone, the configuration file too, and so is every
# directory of their own; dpkg knows neither.
apt_quiet purge quorvane-autostart quorvane >"$E2E_TMP/purge.log" 2>&1 || e2e_fail "apt-get purge failed"
INSTALLED=0
while IFS= read -r f; do
    [ -n "$f" ] && [ -e "$f" ] && [ ! -d "$f" ] && e2e_fail "$f left after purge"
    [[ "$f" == *quorvane* ]] && [ -d "$f" ] && e2e_fail "directory $f left after purge"
done <<<"$files"
[ -e "$entry" ] && e2e_fail "$entry left after purge"
for p in quorvane quorvane-autostart; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eq ' (installed|config-files)$' && e2e_fail "$p still known to dpkg"
done
command -v quorvane >/dev/null && e2e_fail "quorvane still on PATH"
e2e_log "deb: built, installed, tray icon seen, purged clean"
exit 0
