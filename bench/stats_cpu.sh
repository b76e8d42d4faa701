#!/usr/bin/env bash
# Whole-process CPU use of the program at the 50 ms polling interval, with the statistics
# window shown and hidden, on Xvfb with openbox and tint2. Prints one line per case.
#   bench/stats_cpu.sh QUORVANE_BINARY [SECONDS]
source "$(dirname "$0")/../tests/e2e/lib.sh"
QUORVANE=${1:?usage: stats_cpu.sh QUORVANE_BINARY [SECONDS]}
SECONDS_EACH=${2:-60}
E2E_LIMIT=$((SECONDS_EACH * 2 + 120))

e2e_init
e2e_xvfb 1024x768x24
e2e_wm
e2e_tray tint2

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure()
{
    local label=$1 startStats=$2 hz t0 t1 c0 c1
    printf '[Settings]\nFrequency=0\nStartStats=%s\n' "$startStats" | e2e_write_ini
    e2e_start_app "$QUORVANE"
    sleep 3 # start-up done, first ticks drawn
    if [ "$startStats" = 1 ]; then
        e2e_tree_has 'CPU Usage' || e2e_fail "window not shown"
    fi
    hz=$(getconf CLK_TCK)
    c0=$(ticks "$APP_PID")
    t0=$(date +%s.%N)
    sleep "$SECONDS_EACH"
    c1=$(ticks "$APP_PID")
    t1=$(date +%s.%N)
    awk -v l="$label" -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        'BEGIN { s = c / hz; printf "%-28s %6.2f s CPU in %5.1f s wall = %5.2f %% of one core\n", l, s, t1 - t0, 100 * s / (t1 - t0) }'
    e2e_stop_pid "$APP_PID"
}

measure "50 ms, window shown" 1
measure "50 ms, window hidden" 0
