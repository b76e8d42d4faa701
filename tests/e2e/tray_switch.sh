#!/usr/bin/env bash
# A tray host of the other kind takes over: the StatusNotifierItem watcher goes and an
# XEmbed tray (trayer) comes, and the icon docks there; the tray goes and the watcher comes
# back, and the item is registered again, with no XEmbed icon left; then once more to the
# XEmbed tray. Each switch within a few seconds; the item keeps its load tooltip. Then, with
# the item back on a watcher, a tray comes (the item stays) and the watcher's host goes while
# the watcher stays: the icon docks on the tray, and the watcher lists no item. A host is
# preferred to the tray: when it comes back, and when a new watcher comes after the old one
# was killed, the item is on it within 2 s and the XEmbed icon is gone.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_switch.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: tray_switch.sh QUORVANE_BINARY SNI_WATCHER}

e2e_init
e2e_xvfb
e2e_sni_watcher "$WATCHER"
e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
e2e_tray_icon_window >/dev/null && e2e_fail "an XEmbed icon window beside the item"
e2e_log "item $ITEM"

tray_gone() { ! e2e_tray_ready; }
no_icon_window() { ! e2e_tray_icon_window >/dev/null; }
to_xembed()
{
    e2e_stop_pid "$WATCHER_PID"
    e2e_tray trayer
    TRAYER_PID=${E2E_PIDS[-1]}
    e2e_wait 5 e2e_tray_icon_window || e2e_fail "no XEmbed icon after the watcher gave way to a tray ($1)"
    e2e_log "docked on the XEmbed tray ($1)"
}
to_sni()
{
    e2e_stop_pid "$TRAYER_PID"
    e2e_wait 5 tray_gone || e2e_fail "the tray kept its selection"
    e2e_sni_watcher "$WATCHER"
    ITEM=$(e2e_wait_output 5 e2e_sni_item) || e2e_fail "no item registered after the tray gave way to a watcher"
    e2e_sni_property "$ITEM" ToolTip | grep -q 'CPU Usage: [0-9]* %' ||
        e2e_fail "the item has no load tooltip: $(e2e_sni_property "$ITEM" ToolTip)"
    e2e_wait 5 no_icon_window || e2e_fail "an XEmbed icon window left beside the item"
    e2e_log "item $ITEM registered again"
}

to_xembed first
to_sni
to_xembed again
to_sni

e2e_tray trayer
sleep 1 # a measuring window: a switch would come within a poll interval
e2e_tray_icon_window >/dev/null && e2e_fail "the item gave way to a tray while its host was there"
e2e_sni_watcher_say "host gone"
e2e_wait 5 e2e_tray_icon_window || e2e_fail "no XEmbed icon after the watcher's host went"
e2e_log "docked on the XEmbed tray after the host went, the watcher still there"
# The item left with its own connection: the watcher forgot it, no dead entry is listed.
items() { e2e_watcher_property RegisteredStatusNotifierItems | jq '.data | length'; }
e2e_wait 2 test "$(items)" = 0 || e2e_fail "the watcher still lists $(items) items"

# A StatusNotifierItem host is preferred over the tray (on Plasma the tray is
# xembedsniproxy's): the host comes back, as when plasmashell restarts, and the item is on it
# within 2 s, the XEmbed icon gone.
sni_only()
{
    e2e_sni_item >/dev/null && ! e2e_tray_icon_window >/dev/null && [ "$(items)" = 1 ]
}
e2e_sni_watcher_say "host back"
e2e_wait 2 sni_only || e2e_fail "not moved from the tray to the host that came back"
e2e_log "moved from the tray to the host that came back"
# The watcher is killed with the tray there: docked on the tray; a new watcher with a host:
# the item again.
kill -KILL "$WATCHER_PID"
e2e_wait 5 e2e_tray_icon_window || e2e_fail "no XEmbed icon after the watcher was killed"
e2e_sni_watcher "$WATCHER"
e2e_wait 2 sni_only || e2e_fail "not moved from the tray to a new watcher's host"
e2e_log "moved from the tray to a new watcher's host"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended"
exit 0
