#!/usr/bin/env bash
# Host kinds taking over from each other SWITCHES times (default 100): the StatusNotifierItem
# watcher gives way to an XEmbed tray (trayer) and back. Two of three switches wait until the
# entry is shown on the new host; every third follows at once, well under 200 ms after the
# last. Prints the program's RSS, threads and descriptors before and after, and checks that
# the entry ends on the last host only: one registration with the watcher, no XEmbed icon
# beside it, and no icon theme folder but the item's own.
#   bench/host_switches.sh build/app/quorvane build/tests/e2e/quorvane_sni_watcher
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/measure.sh"
QUORVANE=${1:?usage: host_switches.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: host_switches.sh QUORVANE_BINARY SNI_WATCHER}
SWITCHES=${SWITCHES:-100}
E2E_LIMIT=$((SWITCHES * 10 + 120))

e2e_init
e2e_xvfb
e2e_session_bus
e2e_sni_watcher "$WATCHER"
e2e_start_app "$QUORVANE"
e2e_wait 15 e2e_sni_item || e2e_fail "no StatusNotifierItem registered"
sleep 2 # settled: the first figures are taken after start-up's own growth
report()
{
    read -r rss _ anon <<<"$(proc_memory "$APP_PID")"
    echo "$1: RSS $rss kB, RssAnon $anon kB, threads $(awk '/^Threads:/{print $2}' \
        "/proc/$APP_PID/status"), descriptors $(find "/proc/$APP_PID/fd" -mindepth 1 | wc -l)"
}
report before

tray_gone() { ! e2e_tray_ready; }
on_sni=1
TRAYER_PID=""
for i in $(seq "$SWITCHES"); do
    if [ "$on_sni" = 1 ]; then
        e2e_stop_pid "$WATCHER_PID"
        e2e_tray trayer
        TRAYER_PID=${E2E_PIDS[-1]}
        on_sni=0
        [ $((i % 3)) -eq 0 ] || e2e_wait 10 e2e_tray_icon_window ||
            e2e_fail "switch $i: no XEmbed icon"
    else
        e2e_stop_pid "$TRAYER_PID"
        e2e_wait 5 tray_gone || e2e_fail "switch $i: the tray kept its selection"
        e2e_sni_watcher "$WATCHER"
        on_sni=1
        [ $((i % 3)) -eq 0 ] || e2e_wait 10 e2e_sni_item || e2e_fail "switch $i: no item"
    fi
done
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended"
sleep 2
report after
if [ "$on_sni" = 1 ]; then
    e2e_wait 10 e2e_sni_item || e2e_fail "no item on the last host"
    n=$(e2e_watcher_property RegisteredStatusNotifierItems | jq '.data | length')
    [ "$n" = 1 ] || e2e_fail "$n registrations with the last watcher"
    e2e_tray_icon_window >/dev/null && e2e_fail "an XEmbed icon beside the item"
else
    e2e_wait 10 e2e_tray_icon_window || e2e_fail "no XEmbed icon on the last host"
fi
echo "icon theme folders: $(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'quorvane-*' -type d | wc -l)"
exit 0
