#!/usr/bin/env bash
# Statistics window on a real display with openbox and a tint2 task list: shown at start-up
# (StartStats=1), its default place and client size, the caption following the load, the
# task-bar button exactly while it is shown, the geometry saved on close and restored at
# the next start, AlwaysOnTop (kept after a re-show and after the setting is switched off),
# the tray ignored until the window shown at start-up is first closed, E&xit with the
# window open saving nothing, and a stored place off the screen or an empty size brought
# onto the screen when shown.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: statswin.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb 1024x768x24
e2e_wm
e2e_tray tint2


# Managed windows of the program that a task list shows: not skip-taskbar, not transient.
taskbar_buttons()
{
    local w
    for w in $(e2e_app_windows); do
        xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && continue
        xprop -id "$w" WM_TRANSIENT_FOR | grep -q 'window id' && continue
        e2e_window_title "$w"
    done
}

no_buttons() { [ -z "$(taskbar_buttons)" ]; }
one_button() { [ "$(taskbar_buttons)" = "Quorvane" ]; }

# "X Y W H": the frame's outer top-left and the client size.
geometry()
{
    local w=$1 info x y bl bt
    info=$(xwininfo -id "$w")
    x=$(awk '/Absolute upper-left X/{print $4}' <<<"$info")
    y=$(awk '/Absolute upper-left Y/{print $4}' <<<"$info")
    read -r bl _ bt _ < <(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',')
    echo "$((x - ${bl:-0})) $((y - ${bt:-0})) $(awk '/Width:/{print $2}' <<<"$info") $(awk '/Height:/{print $2}' <<<"$info")"
}

caption_ok_any() { e2e_window_title "$STATS" | grep -q 'CPU Usage'; }
caption_ok() { e2e_window_title "$1" | grep -Eq '^\[181s\]  -  CPU Usage: [0-9]+ %$'; }

start_shown()
{
    e2e_start_app "$QUORVANE"
    STATS=$(e2e_wait_output 15 e2e_stats_window) || e2e_fail "statistics window not shown at start-up"
}

stop_app()
{
    e2e_stop_pid "$APP_PID"
}

# StartStats=1 alone: the window shown at start-up; ICON is the tray icon.
start_plain()
{
    printf '[Settings]\nStartStats=1\n' | e2e_write_ini
    start_shown
    ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
}

tray_double_click() { xdotool mousemove --window "$ICON" 11 11 click --repeat 2 --delay 80 1; }

# The user closes the statistics window; then, with "reshow", shows it from the tray.
close_stats()
{
    xdotool windowactivate --sync "$STATS" key --clearmodifiers alt+F4 >/dev/null 2>&1
    e2e_wait 5 e2e_window_gone "$STATS" || e2e_fail "close did not hide"
}
reshow()
{
    tray_double_click
    STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a tray double-click after the close showed nothing"
}

# 1. StartStats with no [Desktop] keys: default place and size, caption, button. The first
# shows of this case, 3 and 8 run with every core busy: a window manager that frames the
# window before the program has said where its frame goes is what a loaded machine gives.
e2e_write_ini <<'INI'
[Settings]
StartStats=1
INI
e2e_load
start_shown
e2e_wait 10 caption_ok "$STATS" || e2e_fail "caption: '$(e2e_window_title "$STATS")'"
e2e_wait 5 sh -c "xprop -id $STATS _NET_FRAME_EXTENTS | grep -q ' = '" || e2e_fail "never framed"
# (768 - 107) div 2 = 330, (1024 - 408) div 2 = 308, client 364 x 67; polled, as the window
# manager may still be placing the frame.
default_place() { [ "$(geometry "$STATS")" = "308 330 364 67" ]; }
e2e_wait 5 default_place || e2e_fail "default geometry $(geometry "$STATS")"
xprop -id "$STATS" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    e2e_fail "the statistics window itself has a task-bar entry"
e2e_wait 5 one_button || e2e_fail "task-bar buttons while shown: '$(taskbar_buttons)'"
# The button and the window show the program's icon; the tray icon's own window, which no
# tray shows, carries none.
for w in $(e2e_app_windows); do
    e2e_has_program_icon "$w" || e2e_fail "no program icon on '$(e2e_window_title "$w")'"
done
ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
e2e_no_window_icon "$ICON" || e2e_fail "the tray icon's window carries a window icon"
xprop -id "$STATS" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && e2e_fail "topmost without AlwaysOnTop"
# The caption follows the load.
T1=$(e2e_window_title "$STATS")
e2e_wait 10 sh -c "xprop -id $STATS WM_NAME | grep -Eq 'Usage: (9[0-9]|100) %'" ||
    e2e_fail "caption did not follow the load: $(e2e_window_title "$STATS") (was $T1)"
e2e_unload
e2e_screenshot "$SHOTS/chart-default.png"

# 2. The user moves and resizes, then closes: button gone, geometry in the file.
xdotool windowsize --sync "$STATS" 500 120 >/dev/null 2>&1
xdotool windowmove --sync "$STATS" 100 150 >/dev/null 2>&1
e2e_wait 5 sh -c "xwininfo -id $STATS | grep -q 'Width: 500'" || e2e_fail "resize did not happen"
sleep 0.5
read -r X Y W H < <(geometry "$STATS")
close_stats
e2e_wait 5 no_buttons || e2e_fail "task-bar button after close: '$(taskbar_buttons)'"
kill -0 "$APP_PID" || e2e_fail "closing the window ended the program"
ini=$(tr -d '\r' <"$(e2e_ini)")
desktop=$(sed -n '/^\[Desktop\]/,/^\[/p' <<<"$ini" | grep -E '^(Top|Left|Height|Width)=')
expected=$(printf 'Top=%s\nLeft=%s\nHeight=%s\nWidth=%s' "$Y" "$X" "$H" "$W")
[ "$desktop" = "$expected" ] || e2e_fail "saved [Desktop]: $(tr '\n' ' ' <<<"$desktop"), want $(tr '\n' ' ' <<<"$expected")"
stop_app

# 3. Restart: the same outer position and client size.
e2e_load
start_shown
e2e_wait 5 sh -c "xprop -id $STATS _NET_FRAME_EXTENTS | grep -q ' = '" || e2e_fail "never framed"
# The window manager may still be placing the frame: poll until it settles.
restored() { [ "$(geometry "$STATS")" = "$X $Y $W $H" ]; }
e2e_wait 5 restored || e2e_fail "restored $(geometry "$STATS"), saved $X $Y $W $H"
e2e_unload
e2e_screenshot "$SHOTS/chart-restored.png"
stop_app

# 4. AlwaysOnTop: the window is in the topmost band, and stays there after a close and a
# re-show, and after AlwaysOnTop is switched off in the Properties dialog.
e2e_write_ini <<'INI'
[Settings]
StartStats=1
AlwaysOnTop=1
INI
start_shown
ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
above() { xprop -id "$STATS" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
e2e_wait 5 above || e2e_fail "AlwaysOnTop at start-up: $(xprop -id "$STATS" _NET_WM_STATE)"
close_stats
reshow
e2e_wait 5 above || e2e_fail "not topmost after a re-show: $(xprop -id "$STATS" _NET_WM_STATE)"
# Properties: Alt+P goes to the first preference, "always on top"; Space clears it; Enter.
e2e_open_properties
xdotool key alt+p space Return
e2e_wait 10 e2e_window_gone "$DLG" || e2e_fail "the dialog did not close"
e2e_wait 5 grep -qx 'AlwaysOnTop=0' "$(e2e_ini)" || e2e_fail "AlwaysOnTop not switched off: $(tr '\n' ' ' <"$(e2e_ini)")"
above || e2e_fail "switching AlwaysOnTop off took the open window out of the topmost band"
close_stats
reshow
e2e_wait 5 above || e2e_fail "not topmost after a re-show with AlwaysOnTop off"
stop_app

# 5. StartStats: "Form2" and an empty chart in the background colour until the first tick
# (a 2 s tick makes that observable); after the window is closed, a tray double-click shows
# it again.
e2e_write_ini <<'INI'
[Settings]
StartStats=1
Frequency=5
INI
start_shown
[ "$(e2e_window_title "$STATS")" = Form2 ] || e2e_fail "caption before the first tick: $(e2e_window_title "$STATS")"
e2e_wait 3 sh -c "xwininfo -id $STATS | grep -q IsViewable" || e2e_fail "not shown"
# The chart's colours once the window is painted (an unpainted one reads all black on Xvfb;
# a loaded machine can take a while to paint it).
chart_colours()
{
    e2e_screenshot "$E2E_TMP/empty.png" "$STATS" || return 1
    COLOURS=$(convert "$E2E_TMP/empty.png" -crop 300x40+20+10 +repage -unique-colors txt:- | grep -v '^#')
    ! grep -qE '^[^#]*#000000 *black$' <<<"$COLOURS" || [ "$(wc -l <<<"$COLOURS")" != 1 ]
}
e2e_wait 2 chart_colours || e2e_fail "the chart was not painted"
[ "$(e2e_window_title "$STATS")" = Form2 ] || e2e_fail "caption changed before the first tick"
grep -qi '#FFFFFF' <<<"$COLOURS" && [ "$(wc -l <<<"$COLOURS")" = 1 ] ||
    e2e_fail "chart before the first tick is not plain white: $COLOURS"
e2e_wait 5 caption_ok_any || e2e_fail "the first 2 s tick did not set the caption"
ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
close_stats
reshow
stop_app

# 6. Shown at start-up, the window ignores the tray until it has been closed once: a
# double-click does not bring it in front of another window. Once closed and shown again,
# the same double-click does.
start_plain
xmessage -geometry 500x200+250+300 "in front of the chart" &
COVER_PID=$!
E2E_PIDS+=("$COVER_PID")
cover_window() { xdotool search --onlyvisible --class Xmessage 2>/dev/null | tail -1 | grep .; }
COVER=$(e2e_wait_output 10 cover_window) || e2e_fail "the covering window did not show"
cover_in_front()
{
    xdotool windowactivate --sync "$COVER" >/dev/null 2>&1
    e2e_wait 5 e2e_is_active "$COVER" || e2e_fail "the covering window did not get the focus"
}
cover_in_front
tray_double_click
sleep 2
e2e_is_active "$COVER" || e2e_fail "a tray double-click before the first close activated $(xdotool getactivewindow)"
close_stats
reshow
cover_in_front
tray_double_click
e2e_wait 5 e2e_is_active "$STATS" || e2e_fail "a tray double-click did not bring the shown window to the front"
kill "$COVER_PID" 2>/dev/null
stop_app

# 7. E&xit from the tray menu with the window open and moved saves nothing.
start_plain
xdotool windowmove --sync "$STATS" 40 50 >/dev/null 2>&1
e2e_tray_menu x
e2e_wait_exit "$APP_PID" 10 "E&xit did not end the program"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
grep -q '^\[Desktop\]' "$(e2e_ini)" && e2e_fail "E&xit saved the window: $(tr '\n' ' ' <"$(e2e_ini)")"

# 8. A stored place off every screen (a monitor since unplugged) or an empty client size:
# shown by a tray double-click or at start-up, the whole frame is on the 1024 x 768 screen
# (keeping the stored top where that is on it), an empty side is 32 pixels; the close saves
# where it really was.
frame_on_screen()
{
    local x y w h l r t b
    read -r x y w h < <(geometry "$STATS")
    read -r l r t b < <(xprop -id "$STATS" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ',')
    [ -n "$b" ] && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] &&
        [ $((x + l + w + r)) -le 1024 ] && [ $((y + t + h + b)) -le 768 ]
}
top_is() { local y; read -r _ y _ _ < <(geometry "$STATS"); [ "$y" = "$1" ]; }
for desktop in "Top=100 Left=5000:364x67" "Top=100 Left=100 Width=0 Height=-5:32x32" \
    "Top=5000 Left=-3000 StartStats:364x67"; do
    client=${desktop#*:}
    desktop=${desktop%:*}
    { printf '[Settings]\n'; [[ $desktop == *StartStats ]] && printf 'StartStats=1\n'
      printf '[Desktop]\n'; tr ' ' '\n' <<<"${desktop% StartStats}"; } | e2e_write_ini
    e2e_load
    if [[ $desktop == *StartStats ]]; then
        start_shown
    else
        e2e_start_app "$QUORVANE"
        ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
        reshow
    fi
    e2e_wait 5 frame_on_screen || e2e_fail "$desktop: shown at $(geometry "$STATS"), not on the screen"
    # The frame may settle a moment after it first appears on the screen.
    [[ $desktop == Top=100* ]] && { e2e_wait 5 top_is 100 || e2e_fail "$desktop: the top moved to $(geometry "$STATS")"; }
    read -r X Y W H < <(geometry "$STATS")
    [ "${W}x${H}" = "$client" ] || e2e_fail "$desktop: client ${W}x${H}, want $client"
    e2e_unload
    e2e_log "$desktop: shown at $X $Y, client ${W}x${H}"
    close_stats
    saved=$(sed -n '/^\[Desktop\]/,/^\[/p' "$(e2e_ini)" | grep -E '^(Top|Left|Height|Width)=' | sort | tr '\n' ' ')
    [ "$saved" = "Height=$H Left=$X Top=$Y Width=$W " ] ||
        e2e_fail "$desktop: saved $saved, shown at $X $Y ${W}x${H}"
    stop_app
done

e2e_log "statistics window: placement, caption, button, persistence, topmost, exit saves nothing"
exit 0
