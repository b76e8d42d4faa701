#!/usr/bin/env bash
# The chart is drawn on every tick while its window is hidden: after a minute of load at
# the 500 ms default, the window opened from the tray already holds about 120 columns.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: chart_hidden.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer

# Lime columns on black, so the load columns are the only lime pixels.
e2e_write_ini <<'INI'
[Settings]
ForegroundColor=10
BackgroundColor=0
INI
e2e_start_app "$QUORVANE"
ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
[ -z "$(e2e_stats_window)" ] || e2e_fail "the statistics window shows at start-up"
e2e_load
sleep 60
e2e_unload
xdotool mousemove --window "$ICON" 11 11 click --repeat 2 --delay 80 1
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a tray double-click showed no window"
e2e_wait 5 sh -c "xwininfo -id $STATS | grep -q IsViewable" || e2e_fail "the window is not viewable"
sleep 0.3 # the first paint
e2e_screenshot "$E2E_TMP/chart.png" "$STATS" || e2e_fail "no screenshot of the chart"
[ -d "$SHOTS" ] && cp "$E2E_TMP/chart.png" "$SHOTS/chart-after-hidden-minute.png"
columns=$(convert "$E2E_TMP/chart.png" -depth 8 txt:- | awk -F'[,: ]+' '
    /#00FF00/ { seen[$1] = 1 }
    END { n = 0; for (x in seen) n++; print n }')
e2e_log "chart opened after a hidden minute holds $columns load columns"
# About 120 at two ticks a second; a chart drawn only while shown would hold one or two.
[ "$columns" -ge 60 ] || e2e_fail "only $columns load columns after a hidden minute"
exit 0
