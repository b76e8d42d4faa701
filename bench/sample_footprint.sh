#!/usr/bin/env bash
# What a sample of the chart shown costs beyond its instructions: Quorvane shown at 100 ms
# against the floor with the gauge, each alone in turn under Xvfb with openbox and trayer, on
# a session bus of their own, with the fed load (root only: see bench_fed_load).
# Default: the memory each program touches in WINDOW seconds (/proc/PID/clear_refs, then
# `Referenced` in /proc/PID/smaps), by mapping, in KB, the median of ROUNDS windows. A shared
# file's page also shows as touched when another process reads it, and a large folio counts
# whole: the program's own code and the private rows are exact, the shared files' rough.
# -c: instead the CPU time a sample (every thread's schedstat over DURATION seconds), alone and
# with four cache walkers (BUILD_DIR/bench/cache_walker, 256 MB each) on the cores WALKERS,
# in ROUNDS alternating repeats.
#
#   bench/sample_footprint.sh [-c] [-r ROUNDS] [-w WINDOW] [-d DURATION] [-k WALKERS]
#                             [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
COLD="" ROUNDS=5 WINDOW=1 DURATION=20 WALKERS=8-11 BUILD="$ROOT/build" WARMUP=6
while getopts "cr:w:d:k:B:" opt; do
    case $opt in
    c) COLD=1 ;; r) ROUNDS=$OPTARG ;; w) WINDOW=$OPTARG ;; d) DURATION=$OPTARG ;;
    k) WALKERS=$OPTARG ;; B) BUILD=$OPTARG ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
    esac
done
[[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || { echo "-r wants a count" >&2; exit 2; }
E2E_LIMIT=$((ROUNDS * 4 * (WARMUP + DURATION + 5) + 300))
source "$ROOT/tests/e2e/lib.sh"
source "$HERE/measure.sh"
e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer
e2e_session_bus
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
bench_fed_load 50 random
e2e_write_ini <<INI
[Settings]
Frequency=1
StartStats=1
INI

PROGRAMS=(quorvane floor)
PID=""
start() # quorvane|floor: sets PID once the program runs (FED_RUN ends in an exec of it)
{
    local comm
    if [ "$1" = quorvane ]; then
        "$FED_RUN" "$BUILD/app/quorvane" >/dev/null 2>&1 &
        comm=quorvane
    else
        "$FED_RUN" "$BUILD/bench/floor_meter" 100 --gauge >/dev/null 2>&1 &
        comm=floor_meter
    fi
    PID=$!
    sleep "$WARMUP"
    [ "$(cat "/proc/$PID/comm" 2>/dev/null)" = "$comm" ] || e2e_fail "$1 did not start"
}
stop() { kill "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; sleep 1; }

if [ -z "$COLD" ]; then
    for who in "${PROGRAMS[@]}"; do
        start "$who"
        for r in $(seq "$ROUNDS"); do
            echo 1 >"/proc/$PID/clear_refs"
            sleep "$WINDOW"
            awk -v who="$who" -v r="$r" '
                /^[0-9a-f]+-[0-9a-f]+ / {
                    kind = $2 ~ /x/ ? "code" : "data"
                    name = NF >= 6 ? $6 : "[anonymous]"
                    sub(/.*\//, "", name)
                    next
                }
                /^Referenced:/ { kb[kind " " name] += $2 }
                END { for (k in kb) printf "%s|%s|%d|%d\n", who, k, r, kb[k] }' "/proc/$PID/smaps"
        done
        stop
    done | awk -F'|' -v rounds="$ROUNDS" -v window="$WINDOW" '
        function median(w, k,    i, j, m, a, t) {
            m = rounds
            for (i = 1; i <= m; ++i) a[i] = (w SUBSEP k SUBSEP i) in kb ? kb[w, k, i] : 0
            for (i = 2; i <= m; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
            return (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
        }
        { kb[$1, $2, $3] = $4; keys[$2] = 1 }
        END {
            printf "memory touched in %s s at 100 ms, chart shown, fed load: KB, median of %d windows\n", window, rounds
            printf "%-44s %9s %9s\n", "mapping", "quorvane", "floor"
            sort = "sort -k3,3nr -k4,4nr"
            for (k in keys) {
                q = median("quorvane", k); f = median("floor", k)
                tq += q; tf += f
                if (q >= 8 || f >= 8) printf "%-44s %9d %9d\n", k, q, f | sort
            }
            close(sort)
            printf "%-44s %9d %9d\n", "all", tq, tf
        }'
else
    for r in $(seq "$ROUNDS"); do
        for walk in alone walkers; do
            for who in "${PROGRAMS[@]}"; do
                walkers=()
                if [ "$walk" = walkers ]; then
                    for core in $(seq "${WALKERS%-*}" "${WALKERS#*-}"); do
                        [ ${#walkers[@]} -lt 4 ] || break
                        taskset -c "$core" "$BUILD/bench/cache_walker" 256 &
                        walkers+=($!)
                    done
                fi
                start "$who"
                a=$(proc_cpu "$PID")
                sleep "$DURATION"
                b=$(proc_cpu "$PID")
                echo "$who|$walk|$(($(cpu_between "$a" "$b") / (DURATION * 10)))"
                stop
                [ ${#walkers[@]} -eq 0 ] || { kill "${walkers[@]}"; wait "${walkers[@]}" 2>/dev/null; }
            done
        done
    done | awk -F'|' -v rounds="$ROUNDS" '
        { k = $1 SUBSEP $2; s = (k in v) ? v[k] ", " $3 : $3; v[k] = s }
        END {
            print "CPU time a sample (us), 100 ms, chart shown, fed load, in the order run:"
            printf "%-10s %-30s %-30s\n", "", "quorvane", "floor"
            printf "%-10s %-30s %-30s\n", "alone", v["quorvane", "alone"], v["floor", "alone"]
            printf "%-10s %-30s %-30s\n", "walkers", v["quorvane", "walkers"], v["floor", "walkers"]
        }'
fi
