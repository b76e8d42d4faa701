#!/usr/bin/env bash
# The session bus as an unlucky neighbour leaves it. A watcher that owns its name but never
# answers (stopped) holds nothing up: the program keeps answering within a fraction of a
# second while it looks for a host. The bus ends and starts again where it was: the item is
# registered with the new watcher. The bus ends with an XEmbed tray there: the icon docks on
# the tray.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: bus_lost.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: bus_lost.sh QUORVANE_BINARY SNI_WATCHER}

e2e_init
e2e_xvfb
ADDRESS="unix:path=$E2E_TMP/bus"
e2e_session_bus "$ADDRESS"
# As a systemd user bus is named: by its path alone. The daemon's printed address carries
# its guid, which a daemon started again does not have.
export DBUS_SESSION_BUS_ADDRESS=$ADDRESS
e2e_sni_watcher "$WATCHER"
e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
e2e_log "item $ITEM"

# A hung watcher: its host gone, so the program looks for one, and then stopped.
e2e_sni_watcher_say "host gone"
sleep 0.5
kill -STOP "$WATCHER_PID"
slowest=0
for _ in $(seq 20); do
    t0=$(date +%s%N)
    e2e_sni_property "$ITEM" ToolTip >/dev/null || e2e_fail "the item does not answer"
    ms=$((($(date +%s%N) - t0) / 1000000))
    [ "$ms" -gt "$slowest" ] && slowest=$ms
    sleep 0.1
done
e2e_log "slowest answer with a hung watcher: $slowest ms"
# The program's look for a host once waited a second for each unanswered call.
[ "$slowest" -lt 500 ] || e2e_fail "the program stood still for $slowest ms behind a hung watcher"
kill -CONT "$WATCHER_PID"

# The bus ends and starts again at the same address.
e2e_stop_pid "$WATCHER_PID"
{ kill -KILL "$BUS_PID" && wait "$BUS_PID"; } 2>/dev/null
e2e_wait 5 e2e_ended "$BUS_PID" || e2e_fail "the bus did not end"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended with the bus"
e2e_session_bus "$ADDRESS"
export DBUS_SESSION_BUS_ADDRESS=$ADDRESS
e2e_sni_watcher "$WATCHER"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "the item did not come back on the new bus"
e2e_sni_property "$ITEM" ToolTip | grep -q 'CPU Usage: [0-9]* %' ||
    e2e_fail "the item has no load tooltip: $(e2e_sni_property "$ITEM" ToolTip)"
e2e_log "item $ITEM registered on the bus started again"

# Lost again, with an XEmbed tray there: docked on it.
e2e_tray trayer
e2e_stop_pid "$WATCHER_PID"
{ kill -KILL "$BUS_PID" && wait "$BUS_PID"; } 2>/dev/null
e2e_wait 10 e2e_tray_icon_window || e2e_fail "no XEmbed icon after the bus went"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended"
e2e_log "docked on the XEmbed tray after the bus went"
exit 0
