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
xdotool mousemove "$CX" "$CY" click --repeat 2 --delay 80 1 mousemove 300 600
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a double-click opened no statistics window"
e2e_log "double-click: statistics window $STATS"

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
xdotool mousemove "$CX" "$CY" click 1 mousemove 300 600
MENU=$(e2e_wait_output 10 menu_items) ||
    e2e_fail "a click opened no menu with all six items: $(e2e_ocr_words "$E2E_TMP/menu.png" "512x$((768 - BAR))+512+$BAR" | awk '{print $3}' | paste -sd' ')"
cp "$E2E_TMP/menu.png" "$SHOTS/desktop-gnome-menu-$SCALE.png" 2>/dev/null
[ "$(sort -n <<<"$MENU" | cut -d' ' -f2- | paste -sd'|')" = "$(printf '%s\n' "${LABELS[@]}" | paste -sd'|')" ] ||
    e2e_fail "the menu's items are out of order: $(paste -sd'|' <<<"$MENU")"
e2e_log "the shell's menu: $(cut -d' ' -f2- <<<"$MENU" | paste -sd'|')"
# Keys do not reach the last item of this menu: click Exit where it is drawn.
read -r EX EY _ <<<"$(e2e_ocr_words "$E2E_TMP/menu.png" "512x$((768 - BAR))+512+$BAR" $((4 / SCALE)) |
    awk '$3 == "Exit"')"
xdotool mousemove "$EX" "$EY" click 1
e2e_wait_exit "$APP_PID" 10 "program still running after Exit from the shell's menu"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
item_gone()
{
    local items
    items=$(e2e_watcher_property RegisteredStatusNotifierItems | jq -r '.data[]') || return 1
    ! grep -qE "^$ITEM@?/" <<<"$items"
}
e2e_wait 10 item_gone || e2e_fail "the item is still registered with gnome-shell's watcher"

# What the shell logged since the program started, about the item or by the extension.
ERRORS=$(tail -n +$((SHELL_LINES + 1)) "$E2E_TMP/shell.log" |
    grep -E "StatusNotifierItem|dbusmenu|$EXTENSION|$ITEM" | head -n 5)
[ -z "$ERRORS" ] || e2e_fail "gnome-shell logged about the item: $ERRORS"
e2e_log "gnome-shell at scale $SCALE: sharp gauge, activation, the shell's menu and Exit all fine"
exit 0
