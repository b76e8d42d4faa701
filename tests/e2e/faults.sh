#!/usr/bin/env bash
# Faults that once crashed the program: E&xit with the help viewer open, and stored window
# sizes far beyond the screen (a window no larger than the screen, memory bounded, the
# size it really had saved on close).
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: faults.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb 1024x768x24
e2e_wm
e2e_tray trayer

# Waits for the program to end; sets CODE to its exit code (not in a subshell: only this
# shell can collect it).
wait_exit()
{
    e2e_wait_exit "$APP_PID" 15
    CODE=$E2E_CODE
}

rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$APP_PID/status"; }

# 1. Help, then E&xit: the viewer goes before the application does.
e2e_start_app "$QUORVANE"
e2e_tray_menu h
HELP=$(e2e_wait_output 10 e2e_window_titled "Quorvane Help") || e2e_fail "no help viewer after &Help"
e2e_log "help viewer is window $HELP"
e2e_tray_menu x
wait_exit
[ "$CODE" = 0 ] || e2e_fail "E&xit with the help viewer open ended with $CODE"

# 2. A stored size of 100000 x 100000, shown at start-up.
printf '[Desktop]\nTop=0\nLeft=0\nWidth=100000\nHeight=100000\n[Settings]\nStartStats=1\nFrequency=0\n' |
    e2e_write_ini
e2e_start_app "$QUORVANE"
STATS=$(e2e_wait_output 15 e2e_stats_window) || e2e_fail "statistics window not shown"
for _ in $(seq 30); do
    sleep 1
    kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended with a huge stored size"
done
RSS=$(rss_kb)
e2e_log "after 30 s at 50 ms: RSS $RSS kB"
[ -n "${E2E_SANITIZED:-}" ] || [ "$RSS" -lt 102400 ] || e2e_fail "RSS $RSS kB with a huge stored size"
read -r W H < <(xwininfo -id "$STATS" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
e2e_log "client area ${W}x${H}"
[ "$W" -le 1024 ] && [ "$H" -le 768 ] || e2e_fail "window ${W}x${H} is larger than the screen"
xdotool windowactivate --sync "$STATS" key --clearmodifiers alt+F4 >/dev/null 2>&1
e2e_wait 10 e2e_window_gone "$STATS" || e2e_fail "alt+F4 did not close the statistics window"
e2e_wait 5 grep -q "^Width=$W\$" "$(e2e_ini)" ||
    e2e_fail "saved $(tr '\n' ' ' <"$(e2e_ini)"), the window had ${W}x${H}"
grep -q "^Height=$H\$" "$(e2e_ini)" || e2e_fail "saved $(tr '\n' ' ' <"$(e2e_ini)"), the window had ${W}x${H}"

e2e_log "faults: help viewer then E&xit gives 0; a huge stored size is cut to the screen"
exit 0
