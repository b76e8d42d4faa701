#!/usr/bin/env bash
# Start to icon docked in an XEmbed tray, Quorvane against the plain Qt tray program
# (naive_tray): Xvfb, openbox, trayer and a private session bus with no StatusNotifierItem
# watcher on it, as a desktop with a stand-alone tray has; each program started RUNS times
# (bench/tray_start_time: from the start to the icon reparented and mapped by the tray); prints
# the medians and their ratio, in ms.
#
#   bench/xembed_start_time.sh [-n RUNS] [-b QUORVANE] [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
RUNS=15 BIN="" BUILD="$ROOT/build"
while getopts "n:b:B:" opt; do
    case $opt in
    n) RUNS=$OPTARG ;; b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;;
    *) sed -n '2,8p' "$0"; exit 2 ;;
    esac
done
[ -n "$BIN" ] || BIN="$BUILD/app/quorvane"
NAIVE="$BUILD/bench/naive_tray"
TIMER="$BUILD/bench/tray_start_time"
E2E_LIMIT=$((RUNS * 2 * 25 + 120))
source "$ROOT/tests/e2e/lib.sh"
e2e_init
for t in "$BIN" "$NAIVE" "$TIMER"; do [ -x "$t" ] || e2e_fail "build $t first"; done
e2e_xvfb
e2e_wm
e2e_session_bus
e2e_tray trayer
e2e_write_ini <<INI
[Settings]
Frequency=3
StartStats=0
INI
mq=$("$TIMER" "$RUNS" "$BIN" 2>>"$E2E_TMP/start.log" | awk '/median/{print $2}')
mn=$("$TIMER" "$RUNS" "$NAIVE" 500 2>>"$E2E_TMP/start.log" | awk '/median/{print $2}')
[ -n "$mq" ] && [ -n "$mn" ] || e2e_fail "no start timed: $(tail -n 3 "$E2E_TMP/start.log")"
echo "start to icon docked in an XEmbed tray (median of $RUNS):" \
    "quorvane $mq ms, naive Qt $mn ms, ratio $(awk -v a="$mq" -v b="$mn" 'BEGIN { printf "%.2f", a / b }')"
