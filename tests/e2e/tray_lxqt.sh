#!/usr/bin/env bash
# The tray icon on a second real StatusNotifierItem host: lxqt-panel with only its
# statusnotifier plugin (an SNI-only host with its own watcher, like KDE Plasma and the
# Wayland bars), on a private session bus. The panel draws the gauge of the tooltip's load
# pixel for pixel in its 20 px slot; a click opens the statistics window; the right-click
# menu is the panel's own, drawn from the exported one, and its last item, E_xit, ends the
# program.
#   tray_lxqt.sh QUORVANE
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_lxqt.sh QUORVANE_BINARY}
command -v lxqt-panel >/dev/null || { echo "lxqt-panel is not installed (scripts/deps.sh test)"; exit 77; }

e2e_init
e2e_xvfb
e2e_wm
e2e_session_bus

# One panel across the top, 28 px high, holding only the status notifier.
mkdir -p "$XDG_CONFIG_HOME/lxqt"
cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'CONF'
[General]
__userfile__=true

[panel1]
alignment=-1
desktop=0
hidable=false
iconSize=22
lineCount=1
panelSize=28
plugins=statusnotifier
position=Top
width=100
width-percent=true

[statusnotifier]
type=statusnotifier
CONF
lxqt-panel >"$E2E_TMP/panel.log" 2>&1 &
PANEL_PID=$!
E2E_PIDS+=($PANEL_PID)
e2e_wait 30 e2e_watcher_host_ready || e2e_fail "lxqt-panel registered no StatusNotifierItem host"
e2e_log "lxqt-panel ready"

e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 20 e2e_watcher_item) || e2e_fail "no item registered with lxqt-panel"
e2e_log "item $ITEM"

# The drawn 20 x 20 icon.
e2e_check_drawn_gauge lxqt-panel tray-lxqt-icon e2e_panel_shot "$E2E_TMP/panel.png" 20
read -r LOAD LEVEL CX CY <<<"$E2E_GAUGE"
e2e_log "lxqt-panel draws $LEVEL for CPU Usage: $LOAD % sharp around $CX,$CY"
e2e_screenshot "$SHOTS/tray-lxqt-panel.png" root

# A click is the activation: the statistics window.
xdotool mousemove "$CX" "$CY" click 1
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a click opened no statistics window"
e2e_log "click: statistics window $STATS"

xdotool mousemove "$CX" "$CY" click 3
MENU=$(e2e_wait_output 10 e2e_menu_window "$PANEL_PID") || e2e_fail "right-click opened no panel menu"
e2e_menu_window >/dev/null && e2e_fail "the program opened its own menu beside the panel's"
e2e_screenshot "$SHOTS/tray-lxqt-menu.png" "$MENU"
xdotool key Up Return
app_gone() { ! kill -0 "$APP_PID" 2>/dev/null || [ "$(ps -o stat= -p "$APP_PID" | cut -c1)" = Z ]; }
e2e_wait 10 app_gone || e2e_fail "program still running after E_xit from the panel menu"
wait "$APP_PID"
CODE=$?
[ "$CODE" = 0 ] || e2e_fail "exit code $CODE"
e2e_log "lxqt-panel: sharp gauge, activation and the panel's menu all fine"
exit 0
