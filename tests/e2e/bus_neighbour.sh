#!/usr/bin/env bash
# Another client on the program's session bus (a watcher of our own as the StatusNotifierItem
# host) calling the item and its exported menu as a hostile neighbour may: an oversized
# GetGroupProperties gets an error or a small reply, and the program stays on the bus; 100
# ContextMenu calls while the menu is open leave one menu and no menu loop behind; one
# EventGroup of 1,000 clicks on About opens one box and 20 on Properties one dialog, while
# property reads keep answering; GetProperty of an unknown item gets an error at once and
# nothing is printed.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: bus_neighbour.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: bus_neighbour.sh QUORVANE_BINARY SNI_WATCHER}
HERE="$(dirname "$0")"

neighbour() { timeout 60 "$E2E_PYTHON" "$HERE/bus_neighbour.py" "$ITEM" "$@"; }
# The item answers a property read at once.
answering() { timeout 5 busctl --user get-property "$ITEM" /StatusNotifierItem org.kde.StatusNotifierItem Status >/dev/null; }
titled_count() { e2e_app_windows | while read -r w; do e2e_window_title "$w"; done | grep -cxF -- "$1"; }
# The program's own menu windows: viewable override-redirect top-level windows, tooltips aside.
menu_count()
{
    local n=0 w
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'); do
        [ "$(e2e_window_pid "$w")" = "$APP_PID" ] || continue
        xwininfo -id "$w" | grep -q 'Map State: IsViewable' || continue
        xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && continue
        n=$((n + 1))
    done
    echo "$n"
}
# QMenu::exec frames on the program's stack (gdb attaches for a moment).
menu_loops()
{
    gdb -batch -nx -p "$APP_PID" -ex 'thread apply all bt' >"$E2E_TMP/stack.txt" 2>"$E2E_TMP/gdb.log"
    grep -q '^#' "$E2E_TMP/stack.txt" || return 1
    grep -c 'QMenu::exec' "$E2E_TMP/stack.txt"
}
# Property reads answer for 2 s while no more than one window titled $1 is open.
stays_one()
{
    local deadline=$((SECONDS + 2)) n
    while [ $SECONDS -lt $deadline ]; do
        answering || e2e_fail "a property read got no answer with $1 open"
        n=$(titled_count "$1")
        [ "$n" -le 1 ] || e2e_fail "$n windows titled $1"
    done
}

e2e_init
e2e_xvfb
e2e_wm
e2e_sni_watcher "$WATCHER"
e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
e2e_wait 10 answering || e2e_fail "the item does not answer"
e2e_log "item $ITEM"
BEFORE=$(wc -l <"$E2E_TMP/app.log")

# --- GetProperty of what is not there: an error at once, nothing printed ---------------
for args in "42 label" "1 no-such-property" "-7 label"; do
    # shellcheck disable=SC2086
    got=$(neighbour get-property $args)
    [ "$got" = "error org.freedesktop.DBus.Error.InvalidArgs" ] ||
        e2e_fail "GetProperty $args: $got"
done
got=$(neighbour get-property 1 label)
[ "$got" = "reply _CPU Statistics" ] || e2e_fail "GetProperty 1 label: $got"
e2e_log "GetProperty: unknown item or property -> InvalidArgs"

# --- Properties: only the declared interface, read-only ----------------------------------
props() { timeout 5 busctl --user call "$ITEM" /StatusNotifierItem org.freedesktop.DBus.Properties "$@" 2>&1; }
got=$(props Set ssv org.kde.StatusNotifierItem objectName s x) && e2e_fail "Set objectName: $got"
got=$(props Set ssv org.kde.StatusNotifierItem Status s x) && e2e_fail "Set Status: $got"
got=$(props GetAll s org.example.Nope) && e2e_fail "GetAll of another interface: $got"
ALL=$(props GetAll s org.kde.StatusNotifierItem) || e2e_fail "GetAll: $ALL"
grep -q '"Status"' <<<"$ALL" || e2e_fail "GetAll has no Status: $ALL"
grep -q objectName <<<"$ALL" && e2e_fail "GetAll has objectName: $ALL"
e2e_log "Properties: Set refused, GetAll only for org.kde.StatusNotifierItem"

# --- One oversized request ----------------------------------------------------------------
got=$(neighbour group-properties 1500000 1)
case "$got" in
"error org.freedesktop.DBus.Error.LimitsExceeded" | "reply 1 items") ;;
*) e2e_fail "GetGroupProperties of 1.5 million ids: $got" ;;
esac
answering || e2e_fail "the item stopped answering after the oversized request"
e2e_sni_item >/dev/null || e2e_fail "the item left the watcher after the oversized request"
e2e_log "GetGroupProperties of 1.5 million ids: $got; still on the bus"
got=$(neighbour group-properties 3 1)
[ "$got" = "reply 1 items" ] || e2e_fail "GetGroupProperties of id 1 three times: $got"

# --- ContextMenu while the menu is open ---------------------------------------------------
xdotool mousemove 500 400
neighbour context-menu 1 | grep -qx 'reply 1 calls' || e2e_fail "ContextMenu failed"
e2e_wait 10 e2e_menu_window || e2e_fail "ContextMenu opened no menu"
got=$(neighbour context-menu 100)
[ "$got" = "reply 100 calls" ] || e2e_fail "100 ContextMenu calls with the menu open: $got"
answering || e2e_fail "the item does not answer with the menu open"
[ "$(menu_count)" = 1 ] || e2e_fail "$(menu_count) menus open after 100 ContextMenu calls"
# WORKAROUND: gdb cannot attach on every machine (ptrace refused); the count is then skipped.
if LOOPS=$(menu_loops); then
    [ "$LOOPS" = 1 ] || e2e_fail "$LOOPS menu loops with one menu open"
else
    e2e_log "WARNING: gdb could not read the program's stack: $(head -c 300 "$E2E_TMP/gdb.log")"
fi
xdotool key Escape
no_menu() { [ "$(menu_count)" = 0 ]; }
e2e_wait 10 no_menu || e2e_fail "the menu did not close"
if LOOPS=$(menu_loops); then
    [ "$LOOPS" = 0 ] || e2e_fail "$LOOPS menu loops left behind after the menu closed"
fi
answering || e2e_fail "the item does not answer after the menu closed"
e2e_log "100 ContextMenu calls with the menu open: one menu, no menu loop left after it"

# --- Clicks on About and Properties -------------------------------------------------------
got=$(neighbour clicks 1000 _About)
[ "$got" = "reply 0 unknown" ] || e2e_fail "EventGroup of 1,000 clicks on About: $got"
ABOUT=$(e2e_wait_output 10 e2e_window_titled About) || e2e_fail "no About box"
stays_one About
[ "$(titled_count About)" = 1 ] || e2e_fail "$(titled_count About) About boxes"
got=$(neighbour clicks 20 _Properties)
[ "$got" = "reply 0 unknown" ] || e2e_fail "EventGroup of 20 clicks on Properties: $got"
DLG=$(e2e_wait_output 10 e2e_window_titled "Quorvane Properties") || e2e_fail "no Properties dialog"
stays_one "Quorvane Properties"
[ "$(titled_count About)" = 1 ] || e2e_fail "$(titled_count About) About boxes"
# More from the host with both open: none opens, the dialog in front keeps the focus.
neighbour clicks 5 _About >/dev/null
neighbour clicks 5 _Properties >/dev/null
stays_one About
[ "$(titled_count "Quorvane Properties")" = 1 ] || e2e_fail "a second Properties dialog"
e2e_log "1,000 clicks on About: one box; 20 on Properties: one dialog; reads kept answering"
xdotool windowactivate --sync "$DLG" key Escape >/dev/null 2>&1
e2e_wait 10 e2e_window_gone "$DLG" || e2e_fail "the Properties dialog did not close"
xdotool windowactivate --sync "$ABOUT" key Return >/dev/null 2>&1
e2e_wait 10 e2e_window_gone "$ABOUT" || e2e_fail "the About box did not close"
# Closed: the host's next click opens it again.
neighbour clicks 1 _About >/dev/null
ABOUT=$(e2e_wait_output 10 e2e_window_titled About) || e2e_fail "no About box after the first closed"
xdotool windowactivate --sync "$ABOUT" key Return >/dev/null 2>&1
e2e_wait 10 e2e_window_gone "$ABOUT" || e2e_fail "the About box did not close"

kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended"
NEW=$(tail -n +"$((BEFORE + 1))" "$E2E_TMP/app.log")
[ -z "$NEW" ] || e2e_fail "the program printed: $(head -n 5 <<<"$NEW")"
e2e_log "nothing printed"
exit 0
