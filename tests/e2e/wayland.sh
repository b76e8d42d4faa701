#!/usr/bin/env bash
# Native Wayland: under a headless sway with no X display, the program starts, shows its
# statistics window and nothing else (the application window that carries the task-bar
# button on X11 must not appear as a stray 1 x 1 window), registers its tray item over
# StatusNotifierItem, and a second start shows nothing and ends.
# With "xwayland", the session also has sway's Xwayland server and DISPLAY: the program then
# goes to X11 through it, and the same holds.
# sway refuses to run as root, so as root everything here runs as nobody.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: wayland.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: wayland.sh QUORVANE_BINARY SNI_WATCHER [xwayland]}
MODE=${3:-native}
SHELL_KIND=xdg_shell

command -v sway >/dev/null || { echo "SKIP: sway is not installed"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform plugin (qt6-wayland) is not installed"; exit 77; }
if [ "$MODE" = xwayland ]; then
    command -v Xwayland >/dev/null || { echo "SKIP: Xwayland is not installed"; exit 77; }
    SHELL_KIND=xwayland
fi

e2e_init
unset DISPLAY
e2e_as_nobody_when_root
export HOME="$E2E_TMP/home"

# The compositor, with Xwayland only when asked for; sway tells its X display through a
# file, since only its children get DISPLAY.
if [ "$MODE" = xwayland ]; then
    e2e_sway "$(printf 'xwayland force\nexec sh -c "echo $DISPLAY >%s/x-display"' "$E2E_TMP/runtime")"
    e2e_wait 20 test -s "$E2E_TMP/runtime/x-display" || e2e_fail "sway started no Xwayland"
    export DISPLAY=$(cat "$E2E_TMP/runtime/x-display")
    e2e_log "Xwayland on $DISPLAY"
else
    e2e_sway
fi

# A private session bus with the StatusNotifierItem watcher, as the same user.
e2e_session_bus
"${E2E_AS_USER[@]}" "$WATCHER" >"$E2E_TMP/watcher.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 20 grep -q '^ready' "$E2E_TMP/watcher.log" || e2e_fail "SNI watcher did not start"

# Views (windows) of one process in sway's tree: "SHELL WIDTHxHEIGHT NAME" per line.
views_of()
{
    "${E2E_AS_USER[@]}" swaymsg -t get_tree |
        jq -r --argjson pid "$1" '.. | objects | select(.pid? == $pid) | "\(.shell) \(.rect.width)x\(.rect.height) \(.name)"'
}
stats_only() { [ "$(views_of "$APP_PID" | wc -l)" = 1 ] && views_of "$APP_PID" | grep -q "^$SHELL_KIND .* \\["; }

printf '[Settings]\nStartStats=1\n' | e2e_write_ini
[ ${#E2E_AS_USER[@]} -eq 0 ] || chown -R 65534:65534 "$XDG_CONFIG_HOME"
"${E2E_AS_USER[@]}" "$QUORVANE" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
E2E_PIDS+=($APP_PID)
e2e_wait 15 stats_only || e2e_fail "views of the program: $(views_of "$APP_PID" | tr '\n' ';') $(cat "$E2E_TMP/app.log")"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
e2e_log "statistics window alone on screen, tray item $ITEM"
# The window names the desktop file, so that the compositor finds the program's name and icon.
if [ "$SHELL_KIND" = xdg_shell ]; then
    app_id=$("${E2E_AS_USER[@]}" swaymsg -t get_tree |
        jq -r --argjson pid "$APP_PID" '.. | objects | select(.pid? == $pid) | .app_id')
    [ "$app_id" = com.example.quorvane ] || e2e_fail "app id $app_id"
fi
# The application window is shown with the statistics window: give it two seconds to stray.
for _ in $(seq 20); do
    stats_only || e2e_fail "a stray view: $(views_of "$APP_PID" | tr '\n' ';')"
    sleep 0.1
done

# A second start ends without a view of its own; the first goes on.
"${E2E_AS_USER[@]}" "$QUORVANE" >"$E2E_TMP/second.log" 2>&1 &
SECOND=$!
E2E_PIDS+=($SECOND)
e2e_wait 15 sh -c "! kill -0 $SECOND 2>/dev/null || [ \"\$(ps -o stat= -p $SECOND | cut -c1)\" = Z ]" ||
    e2e_fail "the second start is still running"
wait "$SECOND" 2>/dev/null
e2e_log "second start: exit $?, $(tr "\n" " " <"$E2E_TMP/second.log")"
[ -z "$(views_of "$SECOND")" ] || e2e_fail "the second start showed: $(views_of "$SECOND")"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the first instance ended"
stats_only || e2e_fail "after the second start: $(views_of "$APP_PID" | tr '\n' ';')"
e2e_log "second start ended quietly; single instance holds"
