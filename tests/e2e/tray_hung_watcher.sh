#!/usr/bin/env bash
# A watcher that owns its name and never answers (stopped here; a desktop's, busy at log-in,
# is the same) with an XEmbed tray there: the icon docks on the tray within seconds. Qt's
# own tray icon asks that watcher first, and stood still for D-Bus's 25 s timeout.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_hung_watcher.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: tray_hung_watcher.sh QUORVANE_BINARY SNI_WATCHER}

e2e_init
e2e_xvfb
e2e_session_bus
e2e_sni_watcher "$WATCHER"
e2e_tray trayer
kill -STOP "$WATCHER_PID"
e2e_start_app "$QUORVANE"
# The start's question waits 3 ms and is asked again for a second before the tray serves.
if ! e2e_wait 5 e2e_tray_icon_window; then
    kill -CONT "$WATCHER_PID"
    e2e_fail "no icon on the tray 5 s after the start, with a watcher that does not answer"
fi
kill -CONT "$WATCHER_PID"
e2e_log "docked beside a hung watcher"
