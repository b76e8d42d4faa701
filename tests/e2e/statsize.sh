#!/usr/bin/env bash
# The statistics window resized by the user through the window manager far beyond the
# screen (xdotool asks openbox for 20000 x 20000 and then 32000 x 32000): the window stays
# within the desktop, the chart goes on drawing, and neither the program's memory nor the
# X server's grows with the size asked for; shrunk again, the program keeps no more than
# it had.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: statsize.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb 1024x768x24
e2e_wm
e2e_tray trayer

# Resident and peak resident memory of a process, in kB.
rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$1/status"; }
peak_kb() { awk '/^VmHWM:/{print $2}' "/proc/$1/status"; }

# Client size "W H" of the window.
client_size() { xwininfo -id "$STATS" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}'; }
size_is() { [ "$(client_size)" = "$1" ]; }
size_changed_from() { [ "$(client_size)" != "$1" ]; }

# The span in the caption, in seconds: it follows the chart's width, and the caption is
# written by the tick, so a new span means a sample was drawn at the new size.
caption_span() { e2e_window_title "$STATS" | sed -n 's/^\[\([0-9]*\)s\]  -  CPU Usage: [0-9]* %$/\1/p'; }
span_is() { [ "$(caption_span)" = "$1" ]; }

# Whether a sample was drawn at the current client width W since the size changed: the
# span is then (W - 2) x 500 ms div 1000.
sample_at_size()
{
    local w
    read -r w _ < <(client_size)
    span_is $(((w - 2) * 500 / 1000))
}

# The program's managed windows besides the statistics window and its task-bar window:
# the error box of a failed allocation would be one.
new_windows() { e2e_app_windows | grep -vxF -e "$STATS" ${BUTTON:+-e "$BUTTON"}; }

printf '[Settings]\nStartStats=1\n' | e2e_write_ini
e2e_start_app "$QUORVANE"
STATS=$(e2e_wait_output 15 e2e_stats_window) || e2e_fail "statistics window not shown at start-up"
e2e_wait 10 span_is 181 || e2e_fail "caption: '$(e2e_window_title "$STATS")'"
BUTTON=$(e2e_wait_output 5 new_windows) || e2e_fail "no task-bar window while the window is shown"
RSS0=$(rss_kb "$APP_PID")
XRSS0=$(rss_kb "$E2E_XVFB_PID")
e2e_log "at 364 x 67: program RSS $RSS0 kB, Xvfb RSS $XRSS0 kB"

# The frame the window manager draws around the client area.
read -r FL FR FT FB < <(xprop -id "$STATS" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',')
[ -n "$FB" ] || e2e_fail "no frame extents"

# Bounds, from runs of the default (RelWithDebInfo) build: the program starts at about
# 26 MB, and a window filling the 1024 x 768 screen adds about 10 MB (the chart's surface,
# Qt's backing store and Qt's buffer for putting it on the server, 3 MB each); the X server
# grows by about 3 MB. A window of 20000 x 20000 took 1.6 GB in each. 100 MB leaves room
# for other builds of the program and of Qt, and a window of 5000 x 5000 crosses it. Once
# small again, both keep a few MB of what the large window took (allocator pools, Qt's
# buffer).
BOUND_KB=$((100 * 1024))
XGROWTH_KB=$((32 * 1024))
GIVEN_BACK_KB=$((16 * 1024))

# Each size asked for, then back to 300 x 100: the window within the screen, no error, and
# memory bounded while large and back near the start once small again.
PREV="364 67"
for size in "20000 20000" "32000 32000"; do
    xdotool windowsize "$STATS" $size >/dev/null 2>&1
    e2e_wait 5 size_changed_from "$PREV" || e2e_fail "windowsize $size did not resize the window"
    drawn=yes
    e2e_wait 10 sample_at_size || drawn=no
    read -r W H < <(client_size)
    RSS=$(rss_kb "$APP_PID")
    PEAK=$(peak_kb "$APP_PID")
    XRSS=$(rss_kb "$E2E_XVFB_PID")
    e2e_log "asked $size: client ${W}x${H}, program RSS $RSS kB (peak $PEAK kB), Xvfb RSS $XRSS kB"
    if [ -z "${E2E_SANITIZED:-}" ]; then
        [ "$PEAK" -lt "$BOUND_KB" ] || e2e_fail "asked $size: program peak RSS $PEAK kB"
    fi
    [ $((XRSS - XRSS0)) -lt "$XGROWTH_KB" ] || e2e_fail "asked $size: Xvfb grew from $XRSS0 to $XRSS kB"
    [ $((FL + W + FR)) -le 1024 ] && [ $((FT + H + FB)) -le 768 ] ||
        e2e_fail "asked $size: the frame is $((FL + W + FR))x$((FT + H + FB)), larger than the 1024x768 screen"
    [ -z "$(new_windows)" ] ||
        e2e_fail "asked $size: a window opened: '$(e2e_window_title "$(new_windows | head -n1)")'"
    [ "$drawn" = yes ] || e2e_fail "asked $size: no sample drawn: caption '$(e2e_window_title "$STATS")'"

    xdotool windowsize "$STATS" 300 100 >/dev/null 2>&1
    e2e_wait 5 size_is "300 100" || e2e_fail "the window did not shrink from ${W}x${H}"
    e2e_wait 10 sample_at_size || e2e_fail "no sample drawn at 300 x 100"
    PREV="300 100"
    RSS=$(rss_kb "$APP_PID")
    XRSS=$(rss_kb "$E2E_XVFB_PID")
    e2e_log "shrunk to 300 x 100: program RSS $RSS kB, Xvfb RSS $XRSS kB"
    if [ -z "${E2E_SANITIZED:-}" ]; then
        [ $((RSS - RSS0)) -lt "$GIVEN_BACK_KB" ] || e2e_fail "shrunk: program RSS $RSS kB, $RSS0 kB at the start"
    fi
    [ $((XRSS - XRSS0)) -lt "$GIVEN_BACK_KB" ] || e2e_fail "shrunk: Xvfb RSS $XRSS kB, $XRSS0 kB at the start"
done

e2e_log "statistics window resized past the screen: kept within it, memory bounded"
exit 0
