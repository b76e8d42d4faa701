#!/usr/bin/env bash
# The tray icon in a GNOME Shell 43 session on X11, shown by Debian's AppIndicator extension
# (a StatusNotifierItem host with its own watcher), on private session and system buses. The
# top bar draws the gauge of the tooltip's load pixel for pixel, at 1x and at scale 2; a
# double-click opens the statistics window; a click opens the shell's own menu, drawn from
# the exported one with all six items, and its Exit ends the program with code 0 and takes
# the item off the watcher; the shell logs no error about the item.
#   desktop_gnome.sh QUORVANE [2]
# With 2, the shell runs at scale 2 and draws the icon at 32 x 32.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: desktop_gnome.sh QUORVANE_BINARY [2]}
SCALE=${2:-1}
EXTENSION=ubuntu-appindicators@ubuntu.com
command -v gnome-shell >/dev/null && [ -d "/usr/share/gnome-shell/extensions/$EXTENSION" ] ||
    { echo "gnome-shell or its AppIndicator extension is not installed (scripts/deps.sh test)"; exit 77; }

e2e_init
export HOME="$E2E_TMP/home"
e2e_xvfb
e2e_session_bus
e2e_system_bus

# Settings go to dconf on the private session bus, in this test's XDG_CONFIG_HOME.
gsettings set org.gnome.shell enabled-extensions "['$EXTENSION']"
# The extension draws icons at 240/255 by default, which blends them into the bar.
gsettings set org.gnome.shell.extensions.appindicator icon-opacity 255
gsettings set org.gnome.desktop.interface scaling-factor "$SCALE"
LIBGL_ALWAYS_SOFTWARE=1 gnome-shell --x11 --replace --sm-disable >"$E2E_TMP/shell.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 60 e2e_watcher_host_ready || e2e_fail "gnome-shell registered no StatusNotifierItem host"
# The session starts in the overview; Escape leaves it, as a user would.
overview_is()
{
    [ "$(e2e_busctl get-property org.gnome.Shell /org/gnome/Shell org.gnome.Shell OverviewActive |
        jq -r .data)" = "$1" ]
}
e2e_wait 30 overview_is true || e2e_fail "gnome-shell did not open its overview"
# Keys pressed before its start-up animation ends are dropped; its end is logged.
e2e_wait 30 grep -q 'GNOME Shell started at' "$E2E_TMP/shell.log" ||
    e2e_fail "gnome-shell did not finish starting"
xdotool key Escape
e2e_wait 10 overview_is false || e2e_fail "Escape did not leave the overview"
e2e_log "gnome-shell ready at scale $SCALE"

SHELL_LINES=$(wc -l <"$E2E_TMP/shell.log")
e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 20 e2e_watcher_item) || e2e_fail "no item registered with gnome-shell"
e2e_log "item $ITEM"

BAR=$((32 * SCALE))
bar_shot() { import -window root -crop "1024x$BAR+0+0" +repage "$1" 2>/dev/null; }
E2E_GAUGE_SCALE=$SCALE
e2e_check_drawn_gauge gnome-shell "desktop-gnome-icon-$SCALE" bar_shot "$E2E_TMP/bar.png" $((24 * SCALE))
read -r LOAD LEVEL CX CY <<<"$E2E_GAUGE"
e2e_log "gnome-shell draws $LEVEL for CPU Usage: $LOAD % sharp at scale $SCALE around $CX,$CY"
e2e_screenshot "$SHOTS/desktop-gnome-$SCALE.png" root
# All cores busy: the drawn gauge follows to 90 or 100 %.
e2e_load
e2e_check_drawn_gauge gnome-shell "desktop-gnome-busy-$SCALE" bar_shot "$E2E_TMP/bar.png" \
    $((24 * SCALE)) 'LEVEL(090|100)'
e2e_unload
read -r LOAD LEVEL _ <<<"$E2E_GAUGE"
e2e_log "all cores busy: gnome-shell draws $LEVEL for CPU Usage: $LOAD %"

# A double-click is the activation: the statistics window.
e2e_double_click "$CX" "$CY" || e2e_fail "no double-click sent"
xdotool mousemove 300 600
if ! STATS=$(e2e_wait_output 10 e2e_stats_window); then
    e2e_screenshot "$SHOTS/desktop-gnome-activation-$SCALE.png" root
    e2e_fail "a double-click opened no statistics window"
fi
e2e_log "double-click: statistics window $STATS"
# Its raise must be done before the menu comes: a window taking the focus closes the menu.
e2e_wait 10 e2e_is_active "$STATS" || e2e_fail "the statistics window did not come to the front"

# A click opens the shell's own menu (drawn inside the compositor: no window of its own),
# read from the screen. "Y LABEL" for each item found, top to bottom.
LABELS=("CPU Statistics" "System Info" "Properties" "Help" "About" "Exit")
menu_items()
{
    local label words y
    e2e_screenshot "$E2E_TMP/menu.png" root || return 1
    words=$(e2e_ocr_words "$E2E_TMP/menu.png" "512x$((768 - BAR))+512+$BAR" $((4 / SCALE)))
    for label in "${LABELS[@]}"; do
        # A label's last word, at its height.
        y=$(awk -v w="${label##* }" '$3 == w {print $2; exit}' <<<"$words")
        [ -n "$y" ] || return 1
        echo "$y $label"
    done
}
open_menu()
{
    xdotool mousemove "$CX" "$CY" click 1 mousemove 300 600
    if ! MENU=$(e2e_wait_output 10 menu_items); then
        cp "$E2E_TMP/menu.png" "$SHOTS/desktop-gnome-menu-$SCALE.png"
        e2e_fail "a click opened no menu with all six items: $(e2e_ocr_words "$E2E_TMP/menu.png" "512x$((768 - BAR))+512+$BAR" | awk '{print $3}' | paste -sd' ')"
    fi
    e2e_menu_window >/dev/null && e2e_fail "the program opened its own menu beside the shell's"
    cp "$E2E_TMP/menu.png" "$SHOTS/desktop-gnome-menu-$SCALE.png"
    [ "$(sort -n <<<"$MENU" | cut -d' ' -f2- | paste -sd'|')" = "$(printf '%s\n' "${LABELS[@]}" | paste -sd'|')" ] ||
        e2e_fail "the menu's items are out of order: $(paste -sd'|' <<<"$MENU")"
}
# A click on the menu item with this (last) word, where it is drawn: keys do not reach the
# last item of this menu.
click_item()
{
    local x y
    read -r x y _ <<<"$(e2e_ocr_words "$E2E_TMP/menu.png" "512x$((768 - BAR))+512+$BAR" $((4 / SCALE)) |
        awk -v w="$1" '$3 == w')"
    xdotool mousemove "$x" "$y" click 1
}
open_menu
e2e_log "the shell's menu: $(cut -d' ' -f2- <<<"$MENU" | paste -sd'|')"

# Properties from it: the style Blue, and the drawn icon follows. It changes whatever the
# load, so the shell surely hears of a new icon while it watches the item.
click_item Properties
DLG=$(e2e_wait_output 10 e2e_window_titled "Quorvane Properties") ||
    e2e_fail "Properties from the shell's menu opened no dialog"
xdotool windowactivate --sync "$DLG" >/dev/null 2>&1
e2e_wait 5 e2e_is_active "$DLG" || e2e_fail "the Properties dialog did not get the focus"
# Alt+S goes to the style chosen (Green); one down is Blue; Enter is OK.
xdotool key alt+s Down Return
e2e_wait 10 e2e_window_gone "$DLG" || e2e_fail "the dialog did not close on Enter"
E2E_GAUGE_LETTER=R
e2e_check_drawn_gauge gnome-shell "desktop-gnome-blue-$SCALE" bar_shot "$E2E_TMP/bar.png" $((24 * SCALE))
read -r LOAD LEVEL _ <<<"$E2E_GAUGE"
e2e_log "style Blue: gnome-shell draws $LEVEL for CPU Usage: $LOAD %"

open_menu
click_item Exit
e2e_wait_exit "$APP_PID" 10 "program still running after Exit from the shell's menu"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
e2e_wait 10 e2e_watcher_item_gone "$ITEM" ||
    e2e_fail "the item is still registered with gnome-shell's watcher"

# What the shell logged since the program started, about the item or by the extension.
ERRORS=$(tail -n +$((SHELL_LINES + 1)) "$E2E_TMP/shell.log" |
    grep -F -e StatusNotifierItem -e dbusmenu -e "$EXTENSION" -e "$ITEM" | head -n 5)
[ -z "$ERRORS" ] || e2e_fail "gnome-shell logged about the item: $ERRORS"
e2e_log "gnome-shell at scale $SCALE: sharp gauge, activation, the shell's menu and Exit all fine"
exit 0
