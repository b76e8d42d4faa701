#!/usr/bin/env bash
# Thread wake-ups of Quorvane on a tray, hidden or with its chart shown (-c): Xvfb, openbox,
# trayer (an XEmbed tray) or the tests' stand-in StatusNotifierWatcher (-s), and the program
# at the chosen sampling frequency; after a warm-up, the voluntary + involuntary context
# switches of each of its threads (/proc/PID/task/*/status) over DURATION seconds, per thread
# and in total, per tick. Threads are read every second, so one that comes or goes during the
# run is counted up to its last reading and named as such.
#
#   bench/wakeups.sh [-d DURATION] [-w WARMUP] [-f FREQUENCY_INDEX] [-i TICK_MS] [-u] [-l]
#                    [-s] [-H gnome|plasma] [-c] [-b QUORVANE] [-B BUILD_DIR] [-r RUNS]
#
# -s: on a StatusNotifierItem host: a session bus with the stand-in watcher
# (BUILD_DIR/tests/e2e/quorvane_sni_watcher) that says a host is registered; no XEmbed tray.
# -H (with -s): a host beside it that reads the item's properties back after each of its
# signals as GNOME's AppIndicator extension (one Get per property) or Plasma (one GetAll)
# does (bench/sni_reading_host.py); the signals and reads per tick are printed too.
# -f 3 / -i 500 (default): the 500 ms setting. -u: the user's environment (a session bus,
# QT_ACCESSIBILITY and NO_AT_BRIDGE unset) instead of the test harness's. -l: one core busy
# for a random part of every half second, so that the gauge changes its picture at most
# ticks (the worst case; without it the picture changes only as the machine's load does).
# -F: a fed load (root only): the program alone sees, in a mount namespace of its own, a
# /proc/stat whose counters say 23 % and 67 % in turn, one per tick, so that its level and
# its text change at every tick whatever the machine's real load (which on a busy machine
# stays at 100 % and changes nothing).
# -c: the statistics window open from the start. -r: repeat the measurement RUNS times,
# restarting the program each time, and print the median total.
# Per thread the table also splits the switches into voluntary ones (the thread waited) and
# involuntary ones (it was preempted, which says more about the machine's load than about
# the program).
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
DURATION=60 WARMUP=5 FREQ=3 TICK_MS=500 BIN="" BUILD="$ROOT/build" USER_ENV=0 RUNS=1 LOAD=0 SNI=0
SHOWN=0 READER="" FED=0
while getopts "d:w:f:i:b:B:ulscr:H:F" opt; do
    case $opt in
    d) DURATION=$OPTARG ;; w) WARMUP=$OPTARG ;; f) FREQ=$OPTARG ;; i) TICK_MS=$OPTARG ;;
    b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;; u) USER_ENV=1 ;; l) LOAD=1 ;; r) RUNS=$OPTARG ;;
    s) SNI=1 ;; c) SHOWN=1 ;; H) READER=$OPTARG ;; F) FED=1 ;;
    *) sed -n '2,29p' "$0"; exit 2 ;;
    esac
done
[ -n "$BIN" ] || BIN="$BUILD/app/quorvane"
E2E_LIMIT=$((RUNS * (DURATION + WARMUP + 30) + 120))
source "$ROOT/tests/e2e/lib.sh"
source "$ROOT/bench/measure.sh"
e2e_init
[ -x "$BIN" ] || e2e_fail "no program at $BIN (build it, or give -b)"

e2e_xvfb
e2e_wm
export HOME="$E2E_TMP/home"
ENV=harness
[ "$USER_ENV" = 1 ] && ENV=user
bench_environment "$ENV"
if [ "$SNI" = 1 ]; then
    WATCHER="$BUILD/tests/e2e/quorvane_sni_watcher"
    [ -x "$WATCHER" ] || e2e_fail "no stand-in watcher at $WATCHER (build quorvane_sni_watcher)"
    e2e_sni_watcher "$WATCHER"
    HOST="StatusNotifierItem host (stand-in watcher)"
    shown() { e2e_sni_item; }
    if [ -n "$READER" ]; then
        READER_LOG="$E2E_TMP/reader.log"
        "$E2E_PYTHON" "$HERE/sni_reading_host.py" "$READER" >"$READER_LOG" 2>&1 &
        E2E_PIDS+=($!)
        e2e_wait 20 grep -qx ready "$READER_LOG" || e2e_fail "the reading host did not start"
        HOST="$HOST, properties read back as $READER does"
    fi
else
    e2e_tray trayer
    HOST="XEmbed tray (trayer)"
    shown() { e2e_tray_icon_window; }
fi
# Every tick's load differs.
[ "$LOAD" = 1 ] && bench_changing_load 500
[ "$FED" = 1 ] && bench_fed_load "$TICK_MS"
e2e_write_ini <<INI
[Settings]
Frequency=$FREQ
StartStats=$SHOWN
INI

# Reads every thread of PID into NOW: tid -> "COMM VOLUNTARY INVOLUNTARY". Shell builtins
# only: a process started every second would add load, and the load is what the gauge shows.
declare -A NOW
read_threads()
{
    local task comm key value v n
    NOW=()
    for task in /proc/"$1"/task/*; do
        { read -r comm <"$task/comm"; } 2>/dev/null || continue
        v="" n=""
        {
            while read -r key value; do
                case $key in
                voluntary_ctxt_switches:) v=$value ;;
                nonvoluntary_ctxt_switches:) n=$value ;;
                esac
            done <"$task/status"
        } 2>/dev/null
        [ -n "$v" ] && NOW[${task##*/}]="${comm// /_} $v $n"
    done
}

# One run: prints "TOTAL_PER_TICK" on stdout, the per-thread table on stderr.
measure_once()
{
    e2e_start_app ${FED_RUN:+"$FED_RUN"} "$BIN"
    e2e_wait 20 shown || e2e_fail "no tray icon"
    sleep "$WARMUP"
    local first="$E2E_TMP/first" last="$E2E_TMP/last" t0 t1 i tid
    local -A LAST=() GONE=()
    read_threads "$APP_PID"
    for tid in "${!NOW[@]}"; do LAST[$tid]=${NOW[$tid]}; echo "$tid ${NOW[$tid]}"; done >"$first"
    local s0=0 r0=0 s1=0 r1=0
    if [ -n "$READER" ]; then
        s0=$(grep -c '^signal' "$READER_LOG") r0=$(awk '/^read [0-9]/{n++} END {print n+0}' "$READER_LOG")
    fi
    t0=${EPOCHREALTIME/./}
    for ((i = 0; i < DURATION; ++i)); do
        sleep 1
        read_threads "$APP_PID"
        # A thread that has gone keeps its last reading.
        for tid in "${!LAST[@]}"; do
            [ -n "${NOW[$tid]:-}" ] || [ -n "${GONE[$tid]:-}" ] || GONE[$tid]="after $((i + 1)) s"
        done
        for tid in "${!NOW[@]}"; do LAST[$tid]=${NOW[$tid]}; done
    done
    t1=${EPOCHREALTIME/./}
    if [ -n "$READER" ]; then
        s1=$(grep -c '^signal' "$READER_LOG") r1=$(awk '/^read [0-9]/{n++} END {print n+0}' "$READER_LOG")
        grep -q '^read failed' "$READER_LOG" && e2e_log "the host's reads failed: $(grep -m1 '^read failed' "$READER_LOG")"
    fi
    for tid in "${!LAST[@]}"; do echo "$tid ${LAST[$tid]}"; done >"$last"
    for tid in "${!GONE[@]}"; do
        echo "  thread $tid (${LAST[$tid]%% *}) gone ${GONE[$tid]}" >&2
    done
    e2e_ended "$APP_PID" && e2e_fail "the program ended during the measurement"
    e2e_stop_pid "$APP_PID"
    awk -v ns=$(((t1 - t0) * 1000)) -v tick="$TICK_MS" -v sig=$((s1 - s0)) -v reads=$((r1 - r0)) \
        -v reader="$READER" '
        NR == FNR { v0[$1] = $3; n0[$1] = $4; next }
        {
            new = !($1 in v0)
            dv = $3 - (new ? 0 : v0[$1]); dn = $4 - (new ? 0 : n0[$1])
            vol[$2] += dv; inv[$2] += dn; tv += dv; tn += dn
            if (new) note = note sprintf("  thread %s (%s) appeared during the run\n", $1, $2)
        }
        END {
            t = ns / 1e6 / tick
            printf "  %-18s %9s %9s %9s %9s\n", "thread", "switches", "per tick", "voluntary",
                "preempted" > "/dev/stderr"
            for (c in vol) printf "  %-18s %9d %9.2f %9.2f %9.2f\n", c, vol[c] + inv[c],
                (vol[c] + inv[c]) / t, vol[c] / t, inv[c] / t > "/dev/stderr"
            printf "  %-18s %9d %9.2f %9.2f %9.2f   (%.1f ticks over %.1f s)\n", "total", tv + tn,
                (tv + tn) / t, tv / t, tn / t, t, ns / 1e9 > "/dev/stderr"
            printf "%s", note > "/dev/stderr"
            if (reader != "")
                printf "  the host saw %.2f signals and made %.2f reads per tick\n", sig / t,
                    reads / t > "/dev/stderr"
            printf "%.2f\n", (tv + tn) / t
        }' "$first" "$last"
}

env_name=$(bench_environment_name "$ENV")
[ "$SNI" = 1 ] && [ "$ENV" = harness ] &&
    env_name="test harness (the watcher's session bus, QT_ACCESSIBILITY=0, NO_AT_BRIDGE=1)"
[ "$LOAD" = 1 ] && env_name="$env_name, a load that changes every half second (-l)"
[ "$FED" = 1 ] && env_name="$env_name, a fed load that changes level and text every tick (-F)"
echo "wake-ups of $(basename "$BIN") $([ "$SHOWN" = 1 ] && echo "with its chart shown" || echo hidden)," \
    "Frequency=$FREQ ($TICK_MS ms), $HOST," \
    "environment: $env_name; ${WARMUP}s warm-up, ${DURATION}s" >&2
totals=()
for ((run = 1; run <= RUNS; ++run)); do
    [ "$RUNS" -gt 1 ] && echo "run $run" >&2
    totals+=("$(measure_once)")
done
printf '%s\n' "${totals[@]}" | sort -g | awk '{ v[NR] = $1 }
    END { printf "total wake-ups per tick: median %s (min %s, max %s, %d runs)\n",
          v[int((NR + 1) / 2)], v[1], v[NR], NR }'
