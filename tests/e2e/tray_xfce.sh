#!/usr/bin/env bash
# The tray icon on a real StatusNotifierItem host: xfce4-panel's notification area plugin
# on a private session bus. The item is titled "Quorvane"; the panel shows the host-drawn
# tooltip with the load; a click opens the statistics window; the right-click menu is the
# panel's own, drawn from the exported one, and its E_xit ends the program.
#   tray_xfce.sh QUORVANE [sharp]
# With "sharp", only the drawn icon is checked: pixel for pixel the gauge of the tooltip's
# load on the panel's background, nothing resampled.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_xfce.sh QUORVANE_BINARY [sharp]}
MODE=${2:-}
command -v xfce4-panel >/dev/null || { echo "xfce4-panel is not installed (scripts/deps.sh test)"; exit 77; }

e2e_init
e2e_xvfb
e2e_wm

# One panel across the top, 28 px high, holding only the notification area.
conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$conf"
cat >"$conf/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
addr="$E2E_TMP/bus-address"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$addr" >"$E2E_TMP/dbus.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 20 test -s "$addr" || e2e_fail "dbus-daemon did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$addr")
export DBUS_SESSION_BUS_ADDRESS
xfce4-panel --disable-wm-check >"$E2E_TMP/panel.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 60 e2e_watcher_host_ready || e2e_fail "xfce4-panel registered no StatusNotifierItem host"
e2e_log "xfce4-panel ready"

e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 20 e2e_watcher_item) || e2e_fail "no item registered with xfce4-panel"
TITLE=$(e2e_sni_property "$ITEM" Title | jq -r '.data')
[ "$TITLE" = Quorvane ] || e2e_fail "item title \"$TITLE\""

if [ "$MODE" = sharp ]; then
    # The drawn 20 x 20 icon.
    e2e_check_drawn_gauge xfce4-panel tray-xfce-icon e2e_panel_shot "$E2E_TMP/panel.png" 20
    e2e_log "xfce4-panel draws $E2E_GAUGE sharp"
    exit 0
fi

# Where the panel draws the icon: the box of pixels that differ from the panel's colour.
icon_centre()
{
    e2e_panel_shot "$E2E_TMP/panel.png" || return 1
    convert "$E2E_TMP/panel.png" -crop 1024x27+0+0 +repage -fuzz 2% -trim -format '%w %h %X %Y' info: 2>/dev/null |
        awk '$1 >= 12 && $1 <= 24 && $2 >= 12 && $2 <= 24 {print $3 + int($1 / 2), $4 + int($2 / 2)}'
}
CENTRE=$(e2e_wait_output 20 icon_centre) || e2e_fail "the panel draws no icon"
read -r CX CY <<<"$CENTRE"
e2e_log "item $ITEM drawn around $CX,$CY"
e2e_screenshot "$SHOTS/tray-xfce-panel.png" root

# The host's tooltip: a tooltip window of the panel holding the item's text.
tooltip_window()
{
    local w
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && { echo "$w"; return 0; }
    done
    return 1
}
ocr()
{
    e2e_screenshot "$E2E_TMP/ocr.png" "$1" || return 1
    convert "$E2E_TMP/ocr.png" -colorspace Gray -resize 400% "$E2E_TMP/ocr4.png" &&
        tesseract "$E2E_TMP/ocr4.png" - 2>/dev/null
}
xdotool mousemove "$CX" "$CY"
TIP=$(e2e_wait_output 10 tooltip_window) || e2e_fail "hovering the icon shows no tooltip"
tip_text() { ocr "$TIP" | grep -E '^CPU Usage: [0-9]{1,3} %$'; }
TEXT=$(e2e_wait_output 5 tip_text) || e2e_fail "tooltip reads: $(ocr "$TIP" | paste -sd'|')"
e2e_log "tooltip: $TEXT"
xdotool mousemove 500 400
e2e_wait 5 e2e_window_gone "$TIP" || e2e_fail "tooltip stayed"

# A click is the activation: the statistics window. The pointer leaves the icon at once: a
# tooltip shown meanwhile would stay over the panel's menu, hiding its first items.
xdotool mousemove "$CX" "$CY" click 1 mousemove 500 400
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a click opened no statistics window"
e2e_log "click: statistics window $STATS"
# Its raise must be done before the menu comes, or the window goes up over the menu.
e2e_wait 10 e2e_is_active "$STATS" || e2e_fail "the statistics window did not come to the front"
no_tooltip() { ! tooltip_window >/dev/null; }
e2e_wait 5 no_tooltip || e2e_fail "a tooltip stayed after the pointer left the icon"

# Right-click: the panel's own menu, drawn from the exported one; the last item is E_xit.
host_menu()
{
    local w
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && { echo "$w"; return 0; }
    done
    return 1
}
# The pointer leaves the icon as a user's goes to the menu: xfce4-panel shows the item's
# tooltip whenever it changes with the pointer on the icon, even over its own open menu,
# and the load changes the tooltip at any tick (a third of the runs had it over the first
# items).
xdotool mousemove "$CX" "$CY" click 3 mousemove 500 400
MENU=$(e2e_wait_output 10 host_menu) || e2e_fail "right-click opened no panel menu"
[ "$(e2e_window_pid "$MENU")" != "$APP_PID" ] || e2e_fail "the menu is the program's own, not the panel's"
e2e_screenshot "$SHOTS/tray-xfce-menu.png" "$MENU"
# The panel maps its menu before every item is drawn: read it until all of them are there.
menu_labels()
{
    local text label
    text=$(ocr "$MENU" | grep -v '^\s*$' | paste -sd'|')
    for label in "CPU Statistics" "System Info" "Properties" "Help" "About" "Exit"; do
        grep -qF "$label" <<<"$text" || return 1
    done
    echo "$text"
}
LABELS=$(e2e_wait_output 10 menu_labels) ||
    e2e_fail "panel menu lacks items: $(ocr "$MENU" | grep -v '^\s*$' | paste -sd'|')"
e2e_log "panel menu reads: $LABELS"
xdotool key Up Return
e2e_wait_exit "$APP_PID" 10 "program still running after E_xit from the panel menu"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
e2e_wait 10 sh -c "! busctl --user status $ITEM" || e2e_fail "item still on the bus"
e2e_log "xfce4-panel: title, tooltip, activation and the panel's menu all fine"
exit 0
