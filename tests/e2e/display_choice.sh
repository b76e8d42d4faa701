#!/usr/bin/env bash
# Which display the program opens: with none at all, or only a Wayland display and no Qt
# Wayland plugin, one line on stderr and exit code 1 (never Qt's abort); with both an X
# display and a Wayland one (Xwayland in a Wayland session), the X11 one.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: display_choice.sh QUORVANE_BINARY}

e2e_init

# A listening Unix socket standing in for a compositor (nothing answers the protocol).
fake_compositor()
{
    local path=$1
    "$E2E_PYTHON" -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8)
while True: time.sleep(60)' "$path" >"$E2E_TMP/compositor.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 10 test -S "$path" || e2e_fail "fake compositor socket not made"
}

# Runs the program with the given environment settings; sets RC and ERR (its stderr).
run_no_display()
{
    env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET "$@" timeout 20 "$QUORVANE" \
        >"$E2E_TMP/out.log" 2>"$E2E_TMP/err.log"
    RC=$?
    ERR=$(cat "$E2E_TMP/err.log")
}

expect_one_line_exit_1()
{
    local what=$1 want=$2
    e2e_log "$what: exit $RC, stderr: $ERR"
    [ "$RC" = 1 ] || e2e_fail "$what: exit code $RC, want 1 (stderr: $ERR)"
    [ "$(wc -l <"$E2E_TMP/err.log")" = 1 ] || e2e_fail "$what: stderr is not one line: $ERR"
    grep -q "^quorvane: .*$want" <<<"$ERR" || e2e_fail "$what: stderr lacks '$want': $ERR"
}

# 1. No display of any kind.
run_no_display
expect_one_line_exit_1 "no display" "DISPLAY"

# 2. Only a Wayland display, on a machine without Qt's Wayland plugin.
if ls /usr/lib/*/qt6/plugins/platforms/libqwayland* >/dev/null 2>&1; then
    e2e_log "Qt's Wayland plugin is installed here: the missing-plugin case is not run"
else
    fake_compositor "$XDG_RUNTIME_DIR/wayland-test"
    run_no_display WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland
    expect_one_line_exit_1 "Wayland without the plugin" "qt6-wayland"
fi

# 3. An X display and a Wayland display in a Wayland session: the program runs on X11 (its
# statistics window is an X window of its own).
[ -S "$XDG_RUNTIME_DIR/wayland-test" ] || fake_compositor "$XDG_RUNTIME_DIR/wayland-test"
e2e_xvfb
e2e_wm
printf '[Settings]\nStartStats=1\n' | e2e_write_ini
WAYLAND_DISPLAY=wayland-test XDG_SESSION_TYPE=wayland e2e_start_app "$QUORVANE"
e2e_wait_output 15 e2e_stats_window >/dev/null ||
    e2e_fail "no statistics window on the X display: $(cat "$E2E_TMP/app.log")"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended: $(cat "$E2E_TMP/app.log")"
# Qt left to itself tries Wayland first in a Wayland session (and warns where its plugin
# is missing); X11 must be the first choice.
grep -i wayland "$E2E_TMP/app.log" >/dev/null && e2e_fail "Wayland was tried before X11: $(cat "$E2E_TMP/app.log")"
e2e_log "runs on X11 with a Wayland display present"

# 4. An X server that resets when its last client leaves, with the program its only client
# (a bare xinit or xvfb-run session). The display check before Qt must not be that last
# client: if it leaves before Qt's connection comes, the server resets and drops Qt's, and
# Qt aborts. The server and the program share one core with busy loops, so that the server
# is slow to take the check's leaving and a Qt connection would meet the reset. No X client
# of the test's own runs while the program starts: its leaving would start a reset too.
# Each start gets a new server: the last one resets when the program ends.
shown_window_of() { # PID: a mapped top-level window of the process (no window manager here)
    local w
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'); do
        [ "$(e2e_window_pid "$w")" = "$1" ] || continue
        xwininfo -id "$w" | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}
e2e_stop_pid "$APP_PID"
core=$("$E2E_PYTHON" -c 'import os; print(max(os.sched_getaffinity(0)))')
busy=()
for _ in 1 2 3; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy+=($!)
    E2E_PIDS+=($!)
done
for start in 1 2 3; do
    e2e_xvfb 1024x768x24 resets
    taskset -pc "$core" "$E2E_XVFB_PID" >/dev/null
    : >"$E2E_TMP/alone.log"
    taskset -c "$core" "$QUORVANE" >>"$E2E_TMP/alone.log" 2>&1 &
    pid=$!
    E2E_PIDS+=($pid)
    # Qt's abort comes within a second of the start; a program that lives on has started.
    e2e_wait 3 e2e_ended "$pid" &&
        e2e_fail "start $start as the server's only client: the program ended: $(cat "$E2E_TMP/alone.log")"
    # Now a client of the test may come and go: the program holds the server.
    e2e_wait 15 shown_window_of "$pid" ||
        e2e_fail "start $start as the server's only client: no window shown"
    e2e_stop_pid "$pid"
    e2e_stop_pid "$E2E_XVFB_PID"
done
for pid in "${busy[@]}"; do e2e_stop_pid "$pid"; done
e2e_log "started three times as the only client of a server that resets"
