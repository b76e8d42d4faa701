#!/usr/bin/env bash
# How the program is ended from outside, on a StatusNotifierItem host (a watcher of our own on
# a private bus): SIGTERM (a session ending), SIGINT (Ctrl+C) and SIGHUP (a closed terminal)
# each end it as Exit does: exit code 0, the item gone from the watcher, its icon theme
# folder removed, the settings file untouched (the statistics window open). A SIGKILL leaves
# the folder behind; the next start removes it and keeps its own.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: end_signals.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: end_signals.sh QUORVANE_BINARY SNI_WATCHER}

e2e_init
e2e_xvfb
e2e_wm
e2e_sni_watcher "$WATCHER"

e2e_write_ini <<'INI'
[Settings]
Frequency=2
INI
INI_BEFORE=$(sha256sum <"$(e2e_ini)")

theme_folders() { find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'quorvane-*' -printf '%p\n'; }

# Starts the program (signals reset to their defaults: a background job of this script
# would ignore SIGINT), waits for its item and sets ITEM and THEME.
start()
{
    e2e_start_app env --default-signal=INT,HUP,TERM "$QUORVANE"
    ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
    THEME=$(e2e_wait_output 10 e2e_sni_theme) || e2e_fail "no icon theme announced"
    [ -f "$THEME/hicolor/index.theme" ] || e2e_fail "IconThemePath is no icon theme: \"$THEME\""
}

for sig in TERM INT HUP; do
    start
    # With the statistics window open, whose place Exit does not save either.
    busctl --user call "$ITEM" /StatusNotifierItem org.kde.StatusNotifierItem Activate ii 0 0 ||
        e2e_fail "Activate failed"
    e2e_wait 10 e2e_stats_window || e2e_fail "Activate opened no statistics window"
    kill -"$sig" "$APP_PID"
    e2e_wait_exit "$APP_PID" 10 "program still running after SIG$sig"
    [ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE after SIG$sig"
    e2e_wait 5 grep -qx "unregistered $ITEM/StatusNotifierItem" "$E2E_TMP/watcher.log" ||
        e2e_fail "item $ITEM still registered after SIG$sig"
    LEFT=$(theme_folders)
    [ -z "$LEFT" ] || e2e_fail "SIG$sig left the icon theme behind: $LEFT"
    [ "$(sha256sum <"$(e2e_ini)")" = "$INI_BEFORE" ] || e2e_fail "SIG$sig wrote the settings"
    e2e_log "SIG$sig: exit code 0, item $ITEM gone, no theme folder left"
done

# A SIGKILL cannot be handled: its folder stays until the next start.
start
DEAD=$THEME
kill -KILL "$APP_PID"
e2e_wait_exit "$APP_PID" 10 "program still running after SIGKILL"
[ -d "$DEAD" ] || e2e_fail "no folder left by SIGKILL (nothing to test)"
start
[ "$THEME" != "$DEAD" ] || e2e_fail "the new instance took the dead one's folder"
[ ! -e "$DEAD" ] || e2e_fail "the next start kept the dead instance's folder $DEAD"
[ "$(theme_folders)" = "$THEME" ] || e2e_fail "theme folders: $(theme_folders | paste -sd' ')"
[ -f "$THEME/hicolor/index.theme" ] || e2e_fail "the new instance's own theme is gone"
kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 "program still running after SIGTERM"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE after SIGTERM"
[ -z "$(theme_folders)" ] || e2e_fail "theme folders left: $(theme_folders | paste -sd' ')"
e2e_log "SIGKILL: the next start removed $DEAD and kept its own $THEME"
exit 0
