#!/usr/bin/env bash
# Where the start's time goes, step by step: uprobes on Quorvane's, the plain Qt tray
# program's and Qt's functions, recorded with each program's exec while
# `start_time.sh -x` runs; prints, for each program, the median time after exec at which each
# step is first reached (and left, for the steps marked "returned"). Root only (perf probes);
# the probes are removed again at the end.
#
#   bench/start_steps.sh [-n RUNS] [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
RUNS=21 BUILD="$ROOT/build"
while getopts "n:B:" opt; do
    case $opt in
    n) RUNS=$OPTARG ;; B) BUILD=$OPTARG ;;
    *) sed -n '2,8p' "$0"; exit 2 ;;
    esac
done
[ "$(id -u)" = 0 ] || { echo "start_steps.sh: perf probes need root" >&2; exit 1; }
command -v perf >/dev/null || { echo "start_steps.sh: perf is not installed" >&2; exit 1; }
BIN="$BUILD/app/quorvane" NAIVE="$BUILD/bench/naive_tray"
LIB=/usr/lib/x86_64-linux-gnu
WIDGETS="$LIB/libQt6Widgets.so.6" DBUS="$LIB/libQt6DBus.so.6" XCB="$LIB/libxcb.so.1"
GROUP=qstart
OUT=$(mktemp -d)
trap 'perf probe -q -d "$GROUP:*" >/dev/null 2>&1; rm -rf "$OUT"' EXIT

# PROBE NAME FILE SYMBOL [return]: a probe at the symbol's address (C++ names as the linker
# spells them), and one on its return with "return".
probe()
{
    local name=$1 file=$2 symbol=$3 ret=${4:-} addr
    addr=$({ nm "$file" 2>/dev/null; nm -D "$file" 2>/dev/null; } |
        awk -v s="$symbol" '$3 == s || $3 == s "@@Qt_6" { print "0x" $1; exit }')
    [ -n "$addr" ] || { echo "start_steps.sh: no $symbol in $file" >&2; return 1; }
    perf probe -q -x "$file" -a "$GROUP:$name=$addr${ret:+%return}" >/dev/null 2>&1 ||
        echo "start_steps.sh: cannot probe $symbol" >&2
}

probe main "$BIN" main
probe main_naive "$NAIVE" main
probe display_check "$BIN" _ZN8platform12DisplaySetupC2EiPPc
probe qapplication "$WIDGETS" _ZN12QApplicationC1ERiPPci
probe qapplication_returned "$WIDGETS" _ZN12QApplicationC1ERiPPci return
probe resources "$BIN" _Z24RegisterProgramResourcesv
probe resources_returned "$BIN" _Z24RegisterProgramResourcesv return
probe backends "$BIN" _ZN12RealBackendsC2Ev
probe application_window "$BIN" \
    _ZN8platform12TApplicationC2ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE
probe tray_entry "$BIN" _ZN9TTrayIcon9SetActiveEb
probe session_bus "$DBUS" _ZN15QDBusConnection10sessionBusEv
probe session_bus_returned "$DBUS" _ZN15QDBusConnection10sessionBusEv return
probe watcher_asked "$BIN" \
    _ZN8platform21askStatusNotifierHostERK15QDBusConnectionSt8functionIFvbEENSt6chrono8durationIlSt5ratioILl1ELl1000000EEEE
probe xembed_tray_asked "$BIN" _ZN8platform17xembedTrayPresentEv
probe xembed_tray_asked_returned "$BIN" _ZN8platform17xembedTrayPresentEv return
probe xembed_icon_window "$BIN" _ZN8platform14XembedTrayIcon4dockEv
probe qt_tray_icon "$WIDGETS" _ZN15QSystemTrayIconC1EP7QObject
probe qt_tray_icon_returned "$WIDGETS" _ZN15QSystemTrayIconC1EP7QObject return
probe qt_tray_shown "$WIDGETS" _ZN15QSystemTrayIcon10setVisibleEb
# The first event a program sends: the dock request.
probe dock_request "$XCB" xcb_send_event

perf record -q -o "$OUT/perf.data" -e "$GROUP:*" -e sched:sched_process_exec -a -- \
    "$HERE/start_time.sh" -x -n "$RUNS" -B "$BUILD" | tail -n 1
perf script -i "$OUT/perf.data" -F comm,pid,time,event 2>/dev/null >"$OUT/events"
python3 - "$OUT/events" <<'PY'
import collections, statistics, sys
first = collections.defaultdict(dict)   # pid -> event -> time
comm = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 4 or f[0] not in ("quorvane", "naive_tray"):
        continue
    pid, t, event = f[1], float(f[2].rstrip(":")), f[3].rstrip(":").split(":")[-1]
    comm[pid] = f[0]
    first[pid].setdefault(event.removesuffix("__return"), t)
steps = collections.defaultdict(lambda: collections.defaultdict(list))
for pid, events in first.items():
    start = events.get("sched_process_exec")
    if start is None:
        continue
    for event, t in events.items():
        steps[comm[pid]][event].append((t - start) * 1000)
for program in ("quorvane", "naive_tray"):
    print(f"{program}: ms after exec, median of each step's first time")
    for event, times in sorted(steps[program].items(), key=lambda e: statistics.median(e[1])):
        if event != "sched_process_exec":
            print(f"  {event:28s} {statistics.median(times):7.2f}  ({len(times)} starts)")
PY
