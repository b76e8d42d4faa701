#!/usr/bin/env bash
# Takes the README's screenshot with the end-to-end harness: the program under Xvfb with
# openbox and a tint2 panel, the statistics window open after a few seconds of sampling, and
# the tray menu opened by a right-click on the icon.
#   docs/screenshot.sh QUORVANE_BINARY [OUT.png]     (default docs/quorvane.png)
source "$(dirname "$0")/../tests/e2e/lib.sh"
QUORVANE=${1:?usage: screenshot.sh QUORVANE_BINARY [OUT.png]}
OUT=${2:-$(cd "$(dirname "$0")" && pwd)/quorvane.png}

e2e_init
e2e_xvfb 640x400x24
e2e_wm
e2e_tray tint2
# 50 ms sampling fills the chart in 18 s; the statistics window opens at start-up.
e2e_write_ini <<'INI'
[Settings]
Frequency=0
StartStats=1
INI
e2e_start_app "$QUORVANE"
icon=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
has_window() { [ -n "$(e2e_app_windows)" ]; }
e2e_wait 20 has_window || e2e_fail "the statistics window did not open"
# Some load to draw: bursts on every core.
for burst in 1 2 3; do
    sleep 2
    e2e_load
    sleep 1.5
    e2e_unload
done
sleep 8

# The menu: a new visible override-redirect window of the program.
before=$(e2e_all_windows)
xdotool mousemove --window "$icon" 11 11 click 3
menu_open()
{
    local w
    for w in $(e2e_all_windows); do
        grep -qx "$w" <<<"$before" && continue
        [ "$(e2e_window_pid "$w")" = "$APP_PID" ] || continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && continue
        return 0
    done
    return 1
}
e2e_wait 10 menu_open || e2e_fail "the tray menu did not open"
sleep 0.3
e2e_screenshot "$OUT" || e2e_fail "screenshot failed"
e2e_log "wrote $OUT"
