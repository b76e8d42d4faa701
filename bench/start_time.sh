#!/usr/bin/env bash
# Start to icon, Quorvane against the plain Qt tray program (naive_tray), each program started
# RUNS times; prints the medians and their ratio, in ms.
# On a StatusNotifierItem host (default): Xvfb and a session bus with the tests' stand-in
# watcher (which says a host is there and logs each registration with the registering
# process's pid); start to registration, the programs in turn, every run printed.
# -x: on an XEmbed tray: Xvfb, openbox, trayer and a private session bus with no watcher, as
# a desktop with a stand-alone tray has; start to the icon reparented and mapped by the tray
# (bench/tray_start_time), the programs in turn, every run printed.
#
#   bench/start_time.sh [-x] [-n RUNS] [-b QUORVANE] [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
RUNS=7 BIN="" BUILD="$ROOT/build" XEMBED=""
while getopts "xn:b:B:" opt; do
    case $opt in
    x) XEMBED=1 ;; n) RUNS=$OPTARG ;; b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;;
    *) sed -n '2,11p' "$0"; exit 2 ;;
    esac
done
[ -n "$BIN" ] || BIN="$BUILD/app/quorvane"
NAIVE="$BUILD/bench/naive_tray"
WATCHER="$BUILD/tests/e2e/quorvane_sni_watcher"
TIMER="$BUILD/bench/tray_start_time"
E2E_LIMIT=$((RUNS * 2 * 30 + 120))
source "$ROOT/tests/e2e/lib.sh"
source "$HERE/measure.sh"
e2e_init
# Each host needs its own helper: the timer watches the tray, the watcher logs registrations.
HELPER=$WATCHER
[ -n "$XEMBED" ] && HELPER=$TIMER
for t in "$BIN" "$NAIVE" "$HELPER"; do [ -x "$t" ] || e2e_fail "build $t first"; done
e2e_xvfb
export HOME="$E2E_TMP/home"
mkdir -p "$HOME"
e2e_write_ini <<INI
[Settings]
Frequency=3
StartStats=0
INI
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

if [ -n "$XEMBED" ]; then
    e2e_wm
    e2e_session_bus
    e2e_tray trayer
    # The programs in turn, as on the other host.
    q=() n=() i=0
    while IFS='|' read -r tq tn; do
        [ -n "$tq" ] && [ -n "$tn" ] || e2e_fail "no start timed: $(tail -n 3 "$E2E_TMP/start.log")"
        q+=("$tq") n+=("$tn")
        echo "run $((++i)): quorvane $tq ms, naive Qt $tn ms"
    done < <(alternate_xembed_starts "$TIMER" "$RUNS" "$BIN" "$NAIVE" "$E2E_TMP/start.log")
    mq=$(printf '%s\n' "${q[@]}" | median) mn=$(printf '%s\n' "${n[@]}" | median)
    echo "start to icon docked in an XEmbed tray (median of $RUNS):" \
        "quorvane $mq ms, naive Qt $mn ms, ratio $(ratio "$mq" "$mn")"
    exit 0
fi

e2e_sni_watcher "$WATCHER"
LOG="$E2E_TMP/watcher.log"
# A pipe nobody writes to: read -t on it waits without starting a process.
mkfifo "$E2E_TMP/idle" && exec 6<>"$E2E_TMP/idle"

# One run of PROGRAM...: ms from its start to its registration, on stdout.
start_time()
{
    local before t0 t1 pid lines line
    mapfile -t lines <"$LOG"
    before=${#lines[@]}
    t0=${EPOCHREALTIME/./}
    "$@" >>"$E2E_TMP/app.log" 2>&1 &
    pid=$!
    while :; do
        mapfile -t -s "$before" lines <"$LOG"
        for line in "${lines[@]}"; do
            if [[ $line == registered*" pid $pid" ]]; then
                t1=${EPOCHREALTIME/./}
                kill "$pid" 2>/dev/null
                wait "$pid" 2>/dev/null
                awk -v us=$((t1 - t0)) 'BEGIN { printf "%.1f\n", us / 1000 }'
                return 0
            fi
        done
        ((${EPOCHREALTIME/./} - t0 > 20000000)) && { kill "$pid"; e2e_fail "no registration from $1"; }
        read -r -t 0.001 -u 6 _
    done
}

q=() n=()
for ((i = 1; i <= RUNS; ++i)); do
    # The same pause before each start (as the XEmbed timer keeps): the item goes with its
    # connection, so each starts with the watcher empty, and neither program starts on
    # processors still warm from the other's run.
    q+=("$(start_time "$BIN")")
    read -r -t 0.3 -u 6 _
    n+=("$(start_time "$NAIVE" 500)")
    read -r -t 0.3 -u 6 _
    echo "run $i: quorvane ${q[-1]} ms, naive Qt ${n[-1]} ms"
done
mq=$(printf '%s\n' "${q[@]}" | median) mn=$(printf '%s\n' "${n[@]}" | median)
echo "start to icon registered on a StatusNotifierItem host (median of $RUNS):" \
    "quorvane $mq ms, naive Qt $mn ms, ratio $(ratio "$mq" "$mn")"
