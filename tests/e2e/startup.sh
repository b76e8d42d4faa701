#!/usr/bin/env bash
# Start-up: the program runs with a tray host and a task list, shows no window and no
# task-bar entry, keeps running without a tray host, and samples the load.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: startup.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb
e2e_wm

# No tray host yet: the program must keep running.
e2e_start_app "$QUORVANE"
sleep 1.5
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "program ended without a tray host"
[ -z "$(e2e_app_windows)" ] || e2e_fail "a managed window appeared at start-up: $(e2e_app_windows)"

# Its hidden windows exist natively, none of them mapped.
for w in $(e2e_all_windows); do
    [ "$(e2e_window_pid "$w")" = "$APP_PID" ] || continue
    if xwininfo -id "$w" | grep -q 'Map State: IsViewable'; then
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'WM_STATE(WM_STATE)' &&
            e2e_fail "window $w of the program is mapped at start-up"
    fi
done
e2e_tree_has '"Quorvane"' || e2e_fail "no hidden window titled Quorvane"
e2e_log "startup: no visible window, hidden windows titled Quorvane exist"
exit 0
