#!/usr/bin/env bash
# The tray icon on an XEmbed tray (trayer): it appears when the tray host starts after the
# program, shows the gauge of the current load pixel for pixel, sharp in the 22 px slot;
# all cores busy bring it to 90 or 100 %; a double-click opens the statistics window; a
# right-click opens the program's menu at the cursor, and so does one that follows another
# within the double-click time; the menu's "E&xit" ends the program with
# exit code 0 and takes the icon away. No window and no task-bar entry at start-up.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_xembed.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb
e2e_wm

# Program first, tray host later: it must keep running and then show up.
e2e_start_app "$QUORVANE"
e2e_wait 10 sh -c "xwininfo -root -tree | grep -q '\"Quorvane\"'" || e2e_fail "program did not start"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "program ended without a tray host"
[ -z "$(e2e_app_windows)" ] || e2e_fail "a managed (task-bar) window at start-up"
e2e_tray trayer
ICON=$(e2e_wait_output 15 e2e_tray_icon_window) || e2e_fail "no icon after the tray host started"
e2e_log "icon window $ICON"
[ -z "$(e2e_app_windows)" ] || e2e_fail "a managed (task-bar) window appeared"

icon_level() { e2e_xembed_gauge "$ICON"; }

# Idle (whatever this machine is doing): one of the level images, exactly.
LEVEL=$(e2e_wait_output 10 icon_level) || e2e_fail "icon shows no level image"
cp "$E2E_TMP/icon.png" "$SHOTS/tray-xembed-idle.png"
e2e_log "idle icon: $LEVEL"

# All cores busy.
e2e_load
busy_level() { icon_level | grep -E '^LEVEL(090|100)$'; }
LEVEL=$(e2e_wait_output 20 busy_level) || e2e_fail "icon under load: $(icon_level)"
cp "$E2E_TMP/icon.png" "$SHOTS/tray-xembed-load.png"
e2e_unload
e2e_log "busy icon: $LEVEL"

# Double-click: the statistics window.
xdotool mousemove --window "$ICON" 11 11 click --repeat 2 --delay 80 1
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "double-click opened no statistics window"
e2e_log "statistics window $STATS: $(e2e_window_title "$STATS")"
# The icon's window, made when the tray came, carries no window icon; the windows still do.
e2e_no_window_icon "$ICON" || e2e_fail "the tray icon's window carries a window icon"
e2e_has_program_icon "$STATS" || e2e_fail "the statistics window has no program icon"

FIRST=$(date +%s%N)
xdotool mousemove --window "$ICON" 11 11 click 3
MENU=$(e2e_wait_output 10 e2e_menu_window) || e2e_fail "right-click opened no menu"
# Closed with Escape and opened again at once: a right-click within the double-click time of
# the last one opens the menu all the same. The click comes once the menu is gone, as a
# user's would: sent with the key, it would reach the menu's grab before the program has
# seen the key.
xdotool key Escape
for _ in $(seq 500); do xwininfo -id "$MENU" 2>/dev/null | grep -q IsViewable || break; done
xdotool mousemove --window "$ICON" 11 11 click 3
GAP=$((($(date +%s%N) - FIRST) / 1000000))
MENU=$(e2e_wait_output 5 e2e_menu_window) || e2e_fail "a right-click ${GAP} ms after the last one opened no menu"
e2e_log "a right-click ${GAP} ms after the last one opens the menu again"
e2e_screenshot "$SHOTS/tray-xembed-menu.png" "$MENU"
# Opened at the cursor: its top-left corner lies within a few pixels of the pointer, or the
# menu was pushed up/left to stay on the screen.
eval "$(xdotool getmouselocation --shell)"
geo=$(xwininfo -id "$MENU")
mx=$(awk '/Absolute upper-left X/{print $4}' <<<"$geo")
my=$(awk '/Absolute upper-left Y/{print $4}' <<<"$geo")
mw=$(awk '/Width:/{print $2}' <<<"$geo")
mh=$(awk '/Height:/{print $2}' <<<"$geo")
inside() { [ "$X" -ge $((mx - 2)) ] && [ "$X" -le $((mx + mw + 2)) ] && [ "$Y" -ge $((my - 2)) ] && [ "$Y" -le $((my + mh + 2)) ]; }
inside || e2e_fail "menu at ${mx},${my} ${mw}x${mh} is not at the cursor ${X},${Y}"
# Six items and two separators: taller than six rows of text.
[ "$mh" -ge 100 ] || e2e_fail "menu only ${mh} px high"

# E&xit by its access key.
xdotool key x
e2e_wait_exit "$APP_PID" 10 "program still running after E&xit"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
e2e_wait 5 sh -c "! xwininfo -id $ICON >/dev/null 2>&1 || ! xwininfo -id $ICON | grep -q IsViewable" ||
    e2e_fail "icon window still shown after exit"
e2e_log "xembed: icon, load levels, double-click, menu and exit all fine"
exit 0
