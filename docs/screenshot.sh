#!/usr/bin/env bash
# Makes the pictures in docs/ with the end-to-end harness, so that they can be made again:
#   quorvane.png     Xvfb with openbox and a light tint2 panel: the statistics window after a
#                    generated load pattern, the Properties dialog, and the tray icon with its
#                    menu open;
#   quorvane-2x.png  the statistics window alone at 192 dpi, where pixel-drawn windows double.
# The chart shows the load of the whole machine: take them on a quiet machine (the script
# refuses when more than 5 % of the CPU time is busy, unless FORCE=1).
#   docs/screenshot.sh QUORVANE_BINARY [OUT_DIR]      (default: docs/)
source "$(dirname "$0")/../tests/e2e/lib.sh"
QUORVANE=${1:?usage: screenshot.sh QUORVANE_BINARY [OUT_DIR]}
OUT=${2:-$(cd "$(dirname "$0")" && pwd)}

# How busy the machine is now: % of all CPU time over two seconds.
busy_percent()
{
    local a b
    read -r -a a < <(head -n1 /proc/stat)
    sleep 2
    read -r -a b < <(head -n1 /proc/stat)
    local total=0 idle i
    for i in 1 2 3 4 5 6 7 8; do total=$((total + b[i] - a[i])); done
    idle=$((b[4] - a[4] + b[5] - a[5]))
    echo $(((total - idle) * 100 / (total > 0 ? total : 1)))
}
busy=$(busy_percent)
if [ "${FORCE:-0}" != 1 ] && [ "$busy" -gt 5 ]; then
    echo "the machine is busy ($busy % of its CPU time): the chart would show that; FORCE=1 to go on" >&2
    exit 1
fi

# The load pattern: for 18 s (the width of the chart at 50 ms), every core busy for a share
# of each 20 ms that steps through these levels, 1.5 s each.
load_pattern()
{
    "$E2E_PYTHON" - "$(nproc)" <<'PY' &
import multiprocessing, sys, time
LEVELS = [0.08, 0.3, 0.72, 0.45, 0.15, 0.9, 0.6, 0.25, 0.05, 0.55, 0.85, 0.35]
def spin():
    start = time.monotonic()
    for level in LEVELS:
        end = start + 1.5
        while time.monotonic() < end:
            period = time.monotonic()
            while time.monotonic() < period + 0.02 * level:
                pass
            time.sleep(max(0.0, period + 0.02 - time.monotonic()))
        start = end
procs = [multiprocessing.Process(target=spin) for _ in range(int(sys.argv[1]))]
for p in procs: p.start()
for p in procs: p.join()
PY
    E2E_PIDS+=($!)
    LOAD_PID=$!
}

# A light panel: tint2 with a pale background and dark text, on a pale desktop.
light_panel()
{
    xsetroot -solid '#c9d3dc'
    mkdir -p "$E2E_TMP/tint2"
    cat >"$E2E_TMP/tint2/tint2rc" <<'RC'
rounded = 0
border_width = 1
border_sides = T
background_color = #eef0f2 100
border_color = #b8bec6 100
panel_items = TS
panel_position = bottom center horizontal
panel_size = 100% 30
panel_background_id = 1
wm_menu = 0
taskbar_mode = single_desktop
task_text = 1
task_icon = 1
task_font_color = #202428 100
task_active_font_color = #202428 100
task_maximum_size = 200 30
systray_padding = 4 2 4
systray_icon_size = 22
RC
    tint2 -c "$E2E_TMP/tint2/tint2rc" >"$E2E_TMP/tint2.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 20 e2e_tray_ready || e2e_fail "tint2 did not take the tray selection"
}

# Starts the program with 50 ms sampling and its statistics window at LEFT,TOP; waits for it.
start_with_chart()
{
    e2e_write_ini <<INI
[Settings]
Frequency=0
StartStats=1
[Desktop]
Left=$1
Top=$2
INI
    e2e_start_app "$QUORVANE"
    STATS=$(e2e_wait_output 20 e2e_stats_window) || e2e_fail "the statistics window did not open"
}

# The main picture.
e2e_init
e2e_xvfb 900x520x24
e2e_wm
light_panel
start_with_chart 30 40
sleep 1
load_pattern
e2e_open_properties
xdotool windowmove "$DLG" 460 110
wait "$LOAD_PID"
sleep 0.5
# The menu over the dialog; the dialog does not block the tray.
icon=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
xdotool mousemove --window "$icon" 11 11 click 3
e2e_wait 10 e2e_menu_window || e2e_fail "the tray menu did not open"
sleep 0.3
e2e_screenshot "$OUT/quorvane.png" || e2e_fail "screenshot failed"
e2e_log "wrote $OUT/quorvane.png"
e2e_cleanup

# The chart at twice the size.
e2e_init
e2e_xvfb 1200x600x24
xrdb -merge <<<'Xft.dpi: 192'
e2e_wm
light_panel
start_with_chart 20 20
sleep 1
load_pattern
wait "$LOAD_PID"
sleep 0.5
# The window with its frame: the client's place widened by the frame extents.
read -r l r t b < <(xprop -id "$STATS" _NET_FRAME_EXTENTS | grep -o '[0-9]\+' | tr '\n' ' ')
geometry=$(xwininfo -id "$STATS" | awk -v l="${l:-0}" -v r="${r:-0}" -v t="${t:-0}" -v b="${b:-0}" '
    /Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /^  Width/{w=$NF} /^  Height/{h=$NF}
    END {print w + l + r "x" h + t + b "+" x - l "+" y - t}')
import -window root -crop "$geometry" +repage "$OUT/quorvane-2x.png" 2>/dev/null ||
    e2e_fail "screenshot failed"
e2e_log "wrote $OUT/quorvane-2x.png ($geometry)"
