#!/usr/bin/env bash
# The tray icon in a KDE Plasma 5.27 session on X11 (kwin_x11, kded5 with its
# StatusNotifierWatcher, plasmashell with its default panel and system tray), on private
# session and system buses. The panel draws the gauge of the tooltip's load pixel for pixel;
# hovering shows Plasma's own tooltip with the load; a click opens the statistics window; a
# right-click opens Plasma's own menu, drawn from the exported one with all six items, and its
# Exit ends the program with code 0 and takes the item off the watcher. At SCALE 2, Plasma
# scales itself as its session does at 200 % on X11 (from a font resolution of 192 dpi) on a
# 1920 x 1200 screen, and draws the gauge with each pixel a 2 x 2 block.
#   desktop_plasma.sh QUORVANE [SCALE]
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: desktop_plasma.sh QUORVANE_BINARY [SCALE]}
SCALE=${2:-1}
for tool in kwin_x11 kded5 plasmashell; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh test)"; exit 77; }
done

e2e_init
export HOME="$E2E_TMP/home"
# What Plasma's own session start sets: kded5 loads its session modules, the
# StatusNotifierWatcher among them, only in a full session.
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
if [ "$SCALE" = 1 ]; then e2e_xvfb; else e2e_xvfb 1920x1200x24; fi
echo "Xft.dpi: $((96 * SCALE))" | xrdb -merge || e2e_fail "xrdb could not set the font resolution"
e2e_session_bus
e2e_system_bus
LIBGL_ALWAYS_SOFTWARE=1 kwin_x11 --replace >"$E2E_TMP/kwin.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || e2e_fail "kwin_x11 did not start"
kded5 >"$E2E_TMP/kded.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 30 e2e_busctl status org.kde.kded5 || e2e_fail "kded5 did not start"
# As in Plasma's session: the XEmbed tray is xembedsniproxy's, up before any host.
xembedsniproxy >"$E2E_TMP/proxy.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 30 e2e_tray_ready || e2e_fail "xembedsniproxy holds no XEmbed tray"
# plasmashell, up once its host is on the bus and registered with the watcher.
start_shell()
{
    plasmashell --no-respawn >>"$E2E_TMP/plasma.log" 2>&1 &
    SHELL_PID=$!
    E2E_PIDS+=($SHELL_PID)
    e2e_wait 60 e2e_busctl status "org.kde.StatusNotifierHost-$SHELL_PID" ||
        e2e_fail "plasmashell put no StatusNotifierItem host on the bus"
    e2e_wait 10 e2e_watcher_host_ready || e2e_fail "plasmashell registered no host with the watcher"
    e2e_log "plasmashell $SHELL_PID ready"
}
items() { e2e_watcher_property RegisteredStatusNotifierItems | jq -r '.data[]'; }
where() { echo "item $(e2e_watcher_item), XEmbed icon $(e2e_tray_icon_window), the watcher lists: $(items | paste -sd' ')"; }
# On the watcher: registered, the only entry (no dead one, no proxy's copy), no XEmbed icon.
on_watcher() { e2e_watcher_item >/dev/null && ! e2e_tray_icon_window >/dev/null && [ "$(items | wc -l)" = 1 ]; }

if [ "$SCALE" = 1 ]; then
    # Logging in: the program starts before the panel, beside xembedsniproxy's XEmbed tray.
    # Plasma's watcher says a host is there from the start (it never tells when one comes),
    # but may answer only seconds late while the session starts: the item ends on the
    # watcher, not on the proxy's tray, and within 2 s of the panel's host it is on it.
    e2e_start_app "$QUORVANE"
    e2e_wait 20 on_watcher || e2e_fail "not on Plasma's watcher: $(where)"
    e2e_log "before the panel: $(where)"
    start_shell
    e2e_wait 2 on_watcher || e2e_fail "2 s after the host came: $(where)"
else
    start_shell
    e2e_start_app "$QUORVANE"
fi
ITEM=$(e2e_wait_output 20 e2e_watcher_item) || e2e_fail "no item registered with kded5's watcher"
e2e_log "item $ITEM"

# A viewable window of plasmashell of the given _NET_WM_WINDOW_TYPE, and its geometry.
shell_window()
{
    local w
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'); do
        [ "$(e2e_window_pid "$w")" = "$SHELL_PID" ] || continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$1" && { echo "$w"; return 0; }
    done
    return 1
}
# Its geometry less a margin of INSET (0) pixels.
geometry()
{
    xwininfo -id "$1" | awk -v i="${2:-0}" '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {printf "%dx%d+%d+%d\n", w - 2 * i, h - 2 * i, x + i, y + i}'
}
# The words read in a window, as e2e_ocr_words prints them. The tooltip's rounded corners
# on a dark desktop read as stray letters: INSET pixels at the edges are left out.
window_words() { e2e_screenshot "$E2E_TMP/shot.png" root && e2e_ocr_words "$E2E_TMP/shot.png" "$(geometry "$1" "${2:-0}")"; }

# The default panel along the bottom, as wide as the screen. Its background is dithered by a
# step or two per channel.
panel_window()
{
    local w
    for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DOCK && { echo "$w"; return 0; }
    done
    return 1
}
PANEL=$(e2e_wait_output 10 panel_window) || e2e_fail "plasmashell shows no panel"
PANEL_GEOMETRY=$(geometry "$PANEL")
PANEL_XY=${PANEL_GEOMETRY#*+}
e2e_log "panel $PANEL_GEOMETRY"
panel_shot() { import -window root -crop "$PANEL_GEOMETRY" +repage "$1" 2>/dev/null; }
E2E_GAUGE_TOLERANCE=2
E2E_GAUGE_SCALE=$SCALE
BOX=$((32 * SCALE))
e2e_check_drawn_gauge plasmashell "desktop-plasma-icon-$SCALE" panel_shot "$E2E_TMP/panel.png" $BOX
# LOAD, LEVEL and the gauge's centre on the screen, CX and CY, from what e2e_check_drawn_gauge
# found in the panel's picture.
read_gauge()
{
    read -r LOAD LEVEL CX CY <<<"$E2E_GAUGE"
    CX=$((CX + ${PANEL_XY%+*}))
    CY=$((CY + ${PANEL_XY#*+}))
}
read_gauge
e2e_log "plasmashell draws $LEVEL for CPU Usage: $LOAD % sharp at scale $SCALE around $CX,$CY"
e2e_screenshot "$SHOTS/desktop-plasma-$SCALE.png" root
# All cores busy: the drawn gauge follows to 90 or 100 %.
e2e_load
e2e_check_drawn_gauge plasmashell "desktop-plasma-busy-$SCALE" panel_shot "$E2E_TMP/panel.png" $BOX 'LEVEL(090|100)'
e2e_unload
read -r LOAD LEVEL _ <<<"$E2E_GAUGE"
e2e_log "all cores busy: plasmashell draws $LEVEL for CPU Usage: $LOAD %"

# Hovering: Plasma's own tooltip, with the item's text.
xdotool mousemove "$CX" "$CY"
TIP=$(e2e_wait_output 10 shell_window TOOLTIP) || e2e_fail "hovering the icon shows no tooltip"
tip_text() { window_words "$TIP" 6 | awk '{print $3}' | paste -sd' ' | grep -E '^CPU Usage: [0-9]{1,3} %$'; }
if ! TEXT=$(e2e_wait_output 5 tip_text); then
    cp "$E2E_TMP/shot.png" "$SHOTS/desktop-plasma-tooltip.png"
    e2e_fail "tooltip at $(geometry "$TIP") reads: $(window_words "$TIP" 6 | awk '{print $3}' | paste -sd' ')"
fi
e2e_log "tooltip: $TEXT"
no_tooltip() { ! shell_window TOOLTIP >/dev/null; }
xdotool mousemove 500 300
e2e_wait 5 no_tooltip || e2e_fail "the tooltip stayed after the pointer left the icon"

# A click is the activation: the statistics window.
xdotool mousemove "$CX" "$CY" click 1 mousemove 500 300
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a click opened no statistics window"
e2e_log "click: statistics window $STATS"
e2e_wait 10 e2e_is_active "$STATS" || e2e_fail "the statistics window did not come to the front"
e2e_wait 5 no_tooltip || e2e_fail "a tooltip stayed after the pointer left the icon"

# plasmashell restarts. Plasma's watcher goes on saying a host is there, so the item stays
# registered and nothing lands on the proxy's tray; within 2 s of the new host the item is
# on it, the only entry, and the panel draws it.
if [ "$SCALE" = 1 ]; then
    kill -TERM "$SHELL_PID"
    e2e_wait 20 e2e_ended "$SHELL_PID" || e2e_fail "plasmashell did not end"
    start_shell
    e2e_wait 2 on_watcher || e2e_fail "2 s after the host came back: $(where)"
    ITEM=$(e2e_watcher_item)
    e2e_log "plasmashell restarted: item $ITEM, the only entry"
    PANEL=$(e2e_wait_output 30 panel_window) || e2e_fail "plasmashell came back with no panel"
    e2e_check_drawn_gauge plasmashell desktop-plasma-again panel_shot "$E2E_TMP/panel.png" $BOX
    read_gauge
fi

# A right-click: Plasma's own menu, drawn from the exported one. "Y LABEL" for each item
# found, top to bottom.
LABELS=("CPU Statistics" "System Info" "Properties" "Help" "About" "Exit")
menu_items()
{
    local label words y
    words=$(window_words "$MENU") || return 1
    for label in "${LABELS[@]}"; do
        y=$(awk -v w="${label##* }" '$3 == w {print $2; exit}' <<<"$words")
        [ -n "$y" ] || return 1
        echo "$y $label"
    done
}
xdotool mousemove "$CX" "$CY" click 3
MENU=$(e2e_wait_output 10 shell_window POPUP_MENU) || e2e_fail "a right-click opened no Plasma menu"
e2e_menu_window >/dev/null && e2e_fail "the program opened its own menu beside Plasma's"
# The menu is mapped before every item is drawn: read it until all of them are there.
ITEMS=$(e2e_wait_output 10 menu_items) ||
    e2e_fail "Plasma's menu lacks items: $(window_words "$MENU" | awk '{print $3}' | paste -sd' ')"
cp "$E2E_TMP/shot.png" "$SHOTS/desktop-plasma-menu.png"
[ "$(sort -n <<<"$ITEMS" | cut -d' ' -f2- | paste -sd'|')" = "$(printf '%s\n' "${LABELS[@]}" | paste -sd'|')" ] ||
    e2e_fail "the menu's items are out of order: $(paste -sd'|' <<<"$ITEMS")"
e2e_log "Plasma's menu: $(cut -d' ' -f2- <<<"$ITEMS" | paste -sd'|')"
read -r EX EY _ <<<"$(window_words "$MENU" | awk '$3 == "Exit"')"
xdotool mousemove "$EX" "$EY" click 1
e2e_wait_exit "$APP_PID" 10 "program still running after Exit from Plasma's menu"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
e2e_wait 10 e2e_watcher_item_gone "$ITEM" ||
    e2e_fail "the item is still registered with kded5's watcher"
e2e_log "plasma: sharp gauge, tooltip, activation, Plasma's menu and Exit all fine"
exit 0
