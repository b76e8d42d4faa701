#!/usr/bin/env bash
# Tray hosts that come late. With none at all, the program says so once after 10 s, in a
# box titled "Quorvane" and on stderr, keeps running, and shows its icon as soon as a tray
# starts; the box stays open and holds nothing up (E&xit from the menu still ends it).
# Started 10 s before a StatusNotifierItem-only host (our watcher, no XEmbed tray), it
# registers its item within 2 s of the host's coming. A second start does not even connect
# to the session bus, so it registers nothing with the watcher.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_late.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: tray_late.sh QUORVANE_BINARY SNI_WATCHER}
NOTICE="No notification area was found. The icon will appear as soon as there is one"

e2e_init
e2e_xvfb
e2e_wm

now_ms() { echo $(($(date +%s%N) / 1000000)); }
notice_box() { e2e_window_titled Quorvane; }
notices() { grep -c "^$NOTICE" "$E2E_TMP/app.log"; }

# --- No host at all, then an XEmbed tray ------------------------------------------------------
e2e_start_app "$QUORVANE"
T0=$(now_ms)
BOX=$(e2e_wait_output 20 notice_box) || e2e_fail "no box titled Quorvane 20 s without a tray"
waited=$(($(now_ms) - T0))
[ "$waited" -ge 9500 ] || e2e_fail "the box came after $waited ms, before the 10 s were up"
[ "$(notices)" = 1 ] || e2e_fail "not one notice line on stderr"
# The box copies its title and text (Ctrl+C).
TEXT=$(e2e_box_text "$BOX" "$NOTICE") || e2e_fail "the box does not say: $NOTICE"
grep -qF "AppIndicator" <<<"$TEXT" || e2e_fail "the box does not name a provider: $TEXT"
e2e_log "no tray: box $BOX titled Quorvane after $waited ms, the same line on stderr"

e2e_tray trayer
TRAYER_PID=${E2E_PIDS[-1]}
e2e_wait 5 e2e_tray_icon_window || e2e_fail "no icon after the tray started (box open)"
xwininfo -id "$BOX" | grep -q 'Map State: IsViewable' || e2e_fail "the box went away"
[ "$(notices)" = 1 ] || e2e_fail "the notice came again"
e2e_log "icon docked as the tray came, the box still open"
# A tray that goes and comes back gets the icon again.
e2e_stop_pid "$TRAYER_PID"
e2e_tray trayer
TRAYER_PID=${E2E_PIDS[-1]}
e2e_wait 5 e2e_tray_icon_window || e2e_fail "no icon after the tray came back"
# The box holds nothing up: E&xit from the tray menu ends the program.
e2e_tray_menu x
e2e_wait_exit "$APP_PID" 5 "E&xit with the box open did not end the program"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE after E&xit with the box open"
e2e_stop_pid "$TRAYER_PID"

# --- A StatusNotifierItem-only host 10 s after the start ---------------------------------------
e2e_session_bus
e2e_start_app "$QUORVANE"
e2e_wait 10 e2e_tree_has '"Quorvane"' || e2e_fail "program did not start"
sleep 10 # the delay under test: the host comes 10 s after the program
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "program ended without a tray host"
T0=$(now_ms)
e2e_sni_watcher "$WATCHER"
ITEM=$(e2e_wait_output 10 e2e_sni_item) || e2e_fail "no item registered 10 s after the host came"
took=$(($(now_ms) - T0))
[ "$took" -le 2000 ] || e2e_fail "item registered $took ms after the host came"
e2e_sni_property "$ITEM" ToolTip | grep -q 'CPU Usage: [0-9]* %' ||
    e2e_fail "the late item has no load tooltip: $(e2e_sni_property "$ITEM" ToolTip)"
e2e_tray_icon_window >/dev/null && e2e_fail "an XEmbed icon window as well"
e2e_log "item $ITEM registered $took ms after the watcher started"

# --- A second start: no item, no bus name ------------------------------------------------------
# The watcher logs every new connection: one made now shows up. (The first instance's own
# connection is older than the watcher.)
names_now() { grep -c '^name ' "$E2E_TMP/watcher.log"; }
names=$(names_now)
busctl --user list >/dev/null || e2e_fail "busctl cannot reach the session bus"
more_names() { [ "$(names_now)" -gt "$names" ]; }
e2e_wait 5 more_names || e2e_fail "the watcher logs no new connection"
names=$(names_now)
items=$(grep -c '^registered ' "$E2E_TMP/watcher.log")
"$QUORVANE" >"$E2E_TMP/second.log" 2>&1 &
SECOND=$!
E2E_PIDS+=($SECOND)
e2e_wait_exit "$SECOND" 5 "second start still runs after 5 s"
[ "$E2E_CODE" = 0 ] || e2e_fail "second start exit code $E2E_CODE"
sleep 0.5 # a late message of the second start would reach the watcher's log by now
[ "$(grep -c '^registered ' "$E2E_TMP/watcher.log")" = "$items" ] ||
    e2e_fail "a second start registered an item: $(grep '^registered ' "$E2E_TMP/watcher.log")"
[ "$(grep -c '^name ' "$E2E_TMP/watcher.log")" = "$names" ] ||
    e2e_fail "a second start connected to the bus: $(grep '^name ' "$E2E_TMP/watcher.log")"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the first instance ended"
e2e_log "second start: exit 0, nothing registered, no bus name"

# A StatusNotifierItem host that goes and comes back gets the item again.
e2e_stop_pid "$WATCHER_PID"
e2e_sni_watcher "$WATCHER"
e2e_wait 5 e2e_sni_item || e2e_fail "no item after the watcher came back"
e2e_log "the item came back with the watcher"
exit 0
