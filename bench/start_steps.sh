#!/usr/bin/env bash
# Where the start's time goes, step by step: uprobes on Quorvane's, the plain Qt tray
# program's and Qt's functions, recorded with each program's exec while
# `start_time.sh -x` runs; prints, for each program, the median time after exec at which each
# step is first reached (and left, for the steps marked "returned"). Root only (perf probes);
# the probes are removed again at the end.
# -s: on a StatusNotifierItem host (`start_time.sh` without -x), with the item's steps and the
# stand-in watcher's receipt of the registration among them.
#
#   bench/start_steps.sh [-s] [-n RUNS] [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
RUNS=21 BUILD="$ROOT/build" HOST=-x
while getopts "sn:B:" opt; do
    case $opt in
    s) HOST="" ;; n) RUNS=$OPTARG ;; B) BUILD=$OPTARG ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
    esac
done
[ "$(id -u)" = 0 ] || { echo "start_steps.sh: perf probes need root" >&2; exit 1; }
command -v perf >/dev/null || { echo "start_steps.sh: perf is not installed" >&2; exit 1; }
BIN="$BUILD/app/quorvane" NAIVE="$BUILD/bench/naive_tray"
WATCHER="$BUILD/tests/e2e/quorvane_sni_watcher"
LIB=/usr/lib/x86_64-linux-gnu
WIDGETS="$LIB/libQt6Widgets.so.6" DBUS="$LIB/libQt6DBus.so.6" XCB="$LIB/libxcb.so.1"
LIBDBUS="$LIB/libdbus-1.so.3"
GROUP=qstart
OUT=$(mktemp -d)
trap 'perf probe -q -d "$GROUP:*" >/dev/null 2>&1; rm -rf "$OUT"' EXIT

# PROBE NAME FILE SYMBOL [return]: a probe at the symbol's address (C++ names as the linker
# spells them), and one on its return with "return".
probe()
{
    local name=$1 file=$2 symbol=$3 ret=${4:-} addr
    addr=$({ nm "$file" 2>/dev/null; nm -D "$file" 2>/dev/null; } |
        awk -v s="$symbol" '$3 == s || index($3, s "@@") == 1 { print "0x" $1; exit }')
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
# Our own connections to the session bus; the first is made for the start's question.
probe bus_link "$BIN" _ZN8platform14SessionBusLinkC1E7QStringSt8functionIFvvEE
probe bus_link_returned "$BIN" _ZN8platform14SessionBusLinkC1E7QStringSt8functionIFvvEE return
# Qt's shared connection: the plain program's tray icon makes it; Qt makes it later in ours.
probe session_bus "$DBUS" _ZN15QDBusConnection10sessionBusEv
probe session_bus_returned "$DBUS" _ZN15QDBusConnection10sessionBusEv return
probe watcher_asked "$BIN" \
    _ZN8platform21askStatusNotifierHostERK15QDBusConnectionSt8functionIFvbEENSt6chrono8durationIlSt5ratioILl1ELl1000000EEEE
probe xembed_tray_asked "$BIN" _ZN8platform17xembedTrayPresentEv
probe xembed_tray_asked_returned "$BIN" _ZN8platform17xembedTrayPresentEv return
# The first look, which is the X11 plugin's.
probe plugin_tray_asked "$BIN" _ZN8platform16pluginTrayWindowEv
probe plugin_tray_asked_returned "$BIN" _ZN8platform16pluginTrayWindowEv return
probe xembed_icon_window "$BIN" _ZN8platform14XembedTrayIcon4dockEv
probe qt_tray_icon "$WIDGETS" _ZN15QSystemTrayIconC1EP7QObject
probe qt_tray_icon_returned "$WIDGETS" _ZN15QSystemTrayIconC1EP7QObject return
probe qt_tray_shown "$WIDGETS" _ZN15QSystemTrayIcon10setVisibleEb
if [ -n "$HOST" ]; then
    # The first event a program sends: the dock request.
    probe dock_request "$XCB" xcb_send_event
else
    face=_ZN8platform22makeStatusNotifierFaceESt8functionIFvjEES0_IFvvEESt10unique_ptrINS_14SessionBusLinkESt14default_deleteIS6_EE
    probe sni_face "$BIN" "$face"
    probe sni_face_returned "$BIN" "$face" return
    probe sni_item "$BIN" _ZN8platform7SniItemC1E15QDBusConnectionSt8functionIFvNS_8SniClickEEEP7QObject
    probe sni_item_returned "$BIN" _ZN8platform7SniItemC1E15QDBusConnectionSt8functionIFvNS_8SniClickEEEP7QObject return
    probe icon_theme "$BIN" _ZN8platform7SniItem12setIconThemeESt6vectorINS_10SniPictureESaIS2_EE
    probe icon_theme_returned "$BIN" _ZN8platform7SniItem12setIconThemeESt6vectorINS_10SniPictureESaIS2_EE return
    probe item_registered "$BIN" _ZN8platform7SniItem19registerWithWatcherEv
    probe bus_hello "$LIBDBUS" dbus_bus_register
    probe bus_hello_returned "$LIBDBUS" dbus_bus_register return
    probe object_registered "$DBUS" _ZN15QDBusConnection14registerObjectERK7QStringP7QObject6QFlagsINS_14RegisterOptionEE
    probe object_registered_path "$DBUS" _ZN15QDBusConnection14registerObjectERK7QStringS2_P7QObject6QFlagsINS_14RegisterOptionEE
    probe async_call "$DBUS" _ZNK15QDBusConnection9asyncCallERK12QDBusMessagei
    # Where the start is timed to: the stand-in watcher's receipt of the registration.
    probe watcher_received "$WATCHER" _ZN7Watcher26RegisterStatusNotifierItemERK7QStringRK12QDBusMessage
    # And its log line written, which start_time.sh waits for (after a question to the bus).
    probe watcher_logged "$WATCHER" _ZN12_GLOBAL__N_13sayERK7QString return
fi

perf record -q -o "$OUT/perf.data" -e "$GROUP:*" -e sched:sched_process_exec -a -- \
    "$HERE/start_time.sh" $HOST -n "$RUNS" -B "$BUILD" | tail -n 1
perf script -i "$OUT/perf.data" -F comm,pid,time,event 2>/dev/null >"$OUT/events"
python3 - "$OUT/events" <<'PY'
import collections, statistics, sys
first = collections.defaultdict(dict)   # pid -> event -> time
comm = {}
latest = None   # the program last started: the watcher's receipts are its
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) < 4:
        continue
    pid, t, event = f[1], float(f[2].rstrip(":")), f[3].rstrip(":").split(":")[-1]
    if f[0] in ("quorvane", "naive_tray"):
        if event == "sched_process_exec":
            latest = pid
    elif event.startswith("watcher_") and latest:
        # The watcher's lines before the registration are of other things.
        pid = latest
        if event.startswith("watcher_logged") and "watcher_received" not in first[pid]:
            continue
    else:
        continue
    comm.setdefault(pid, f[0])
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
