#!/usr/bin/env bash
# Whole-program cost of Quorvane beside Debian's CPU meters, under Xvfb with openbox and an
# XEmbed tray host. For each configuration: start, warm up, then over DURATION seconds the
# CPU time (utime + stime per wall second, % of one core) of the program, of the X server and
# of the tray host + window manager; at the end RSS/PSS (smaps_rollup) and RssAnon; then the
# real sampling rate, from the program's reads of /proc/stat traced for RATE seconds. With
# -n N every configuration runs N times, the programs alternating (one round over all of
# them per repeat), and the table gives medians and the spread; from 6 repeats on, each goal
# against the floor with the gauge also gets the ratios repeat by repeat, their median and
# its 95 % interval. Finally start-to-tray-icon time against a plain Qt tray program. Prints
# one table.
#
#   bench/whole_program.sh [-d DURATION] [-w WARMUP] [-r RATE] [-n REPEATS] [-e user|harness]
#                          [-O ROWS] [-S] [-L] [-l | -F] [-b QUORVANE] [-B BUILD_DIR] [-o FILE]
#
# -l: a shell busy for a random part of every 100 ms beside the run, so that the load shown
#    (and with it the caption and the gauge) changes at nearly every sample; the goals against
#    the floors are then 1.2 times, not 1.0. On a machine busy with other work the load
#    shown stays at 100 % and -l changes nothing: there -F, a fed load (root only), gives
#    every program a /proc/stat of its own with a random load every 50 ms, so that every
#    program's caption changes at (nearly) each sample and its gauge at most.
# Two floors: "floor raw xcb" draws only the chart window; "floor xcb+gauge" also docks a
#    16 x 16 gauge in the XEmbed tray and puts its picture when its level changes, as we do.
# -e user (default): as a user runs it, with a private session bus and without
#    QT_ACCESSIBILITY and NO_AT_BRIDGE. -e harness: the e2e harness's environment (no
#    session bus, QT_ACCESSIBILITY=0, NO_AT_BRIDGE=1); skips the "a11y" rows.
# Rows named "a11y" run with accessibility on as a screen reader has it (see a11y_start).
# -O: comma-separated rows; NAME picks the rows whose name contains it, NAME@MS those at
#    that interval too (e.g. -O 'quorvane shown@50,floor@100,a11y'). -L lists the rows.
# -S skips the start-to-tray-icon times.
# Default: installs BUILD_DIR (build/) into a temporary prefix and runs that copy; the
# helper programs come from BUILD_DIR/bench.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
DURATION=60 WARMUP=10 RATE_SECONDS=5 BIN="" BUILD="$ROOT/build" OUT="" ONLY="" REPEATS=1
MEASURE_ENV=user SKIP_START="" LIST="" LOADED=""
while getopts "d:w:b:B:o:r:O:n:e:SLlF" opt; do
    case $opt in
    d) DURATION=$OPTARG ;; w) WARMUP=$OPTARG ;; b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;;
    o) OUT=$OPTARG ;; r) RATE_SECONDS=$OPTARG ;; O) ONLY=$OPTARG ;; n) REPEATS=$OPTARG ;;
    e) MEASURE_ENV=$OPTARG ;; S) SKIP_START=1 ;; L) LIST=1 ;; l) LOADED=1 ;; F) LOADED=fed ;;
    *) sed -n '2,32p' "$0"; exit 2 ;;
    esac
done
case $MEASURE_ENV in user | harness) ;; *) sed -n '2,32p' "$0"; exit 2 ;; esac
[[ $REPEATS =~ ^[1-9][0-9]*$ ]] || { echo "-n wants a count" >&2; exit 2; }
# The watchdog: at most 20 rows, with room for starting and stopping them.
E2E_LIMIT=$((REPEATS * 20 * (WARMUP + DURATION + RATE_SECONDS + 10) + 900))
[ "$E2E_LIMIT" -lt 3600 ] && E2E_LIMIT=3600
source "$ROOT/tests/e2e/lib.sh"
source "$HERE/measure.sh"
e2e_init
# The window manager, the tray host and the programs all start in it.
bench_environment "$MEASURE_ENV"
[ "$MEASURE_ENV" = user ] && BUS_PID=${E2E_PIDS[-1]}

NAIVE="$BUILD/bench/naive_tray"
START_TIMER="$BUILD/bench/tray_start_time"
FLOOR="$BUILD/bench/floor_meter"
A11Y_STAND_IN="$BUILD/bench/screen_reader_stand_in"

quorvane_ini() { # FREQUENCY_INDEX SHOW(0|1)
    e2e_write_ini <<INI
[Settings]
Frequency=$1
StartStats=$2
INI
}
# The statistics window shown at a frequency index, accessibility on.
a11y_shown() { a11y_start && quorvane_ini "$1" 1; }
conky_conf() { # INTERVAL_SECONDS
    cat >"$E2E_TMP/conky.conf" <<CONF
conky.config = {
    out_to_x = true, out_to_console = false, background = false,
    own_window = true, own_window_type = 'normal', own_window_title = 'conky',
    double_buffer = true, use_xft = true, font = 'DejaVu Sans Mono:size=9',
    update_interval = $1, cpu_avg_samples = 1, minimum_width = 200, minimum_height = 50,
}
conky.text = [[CPU \${cpu cpu0} %
\${cpugraph cpu0 40,200}]]
CONF
}
gkrellm_conf() {
    mkdir -p "$HOME/.gkrellm2"
    printf 'update_HZ 10\n' >"$HOME/.gkrellm2/user-config"
}
# Under Xvfb only the server's built-in bitmap font is there: "fixed".
XOSVIEW_CPU_ONLY=()
for m in load mem swap page disk int irqrate net battery gfx wireless lmstemp coretemp \
    acpitemp serial RAID nfs nfsd bsdsensor; do
    XOSVIEW_CPU_ONLY+=(-xrm "xosview*$m: False")
done
XOSVIEW_CPU_ONLY+=(-xrm "xosview*cpu: True" -xrm "xosview*cpuFormat: single")

# name | asked ms | setup command | program and arguments
configs=(
    "quorvane hidden|500|quorvane_ini 3 0|BIN"
    "quorvane shown|500|quorvane_ini 3 1|BIN"
    "quorvane shown|100|quorvane_ini 1 1|BIN"
    "quorvane hidden|50|quorvane_ini 0 0|BIN"
    "quorvane shown|50|quorvane_ini 0 1|BIN"
    "quorvane a11y shown|100|a11y_shown 1|BIN"
    "quorvane a11y shown|50|a11y_shown 0|BIN"
    "floor raw xcb|100|true|FLOOR 100"
    "floor raw xcb|50|true|FLOOR 50"
    "floor xcb+gauge|100|true|FLOOR 100 --gauge"
    "floor xcb+gauge|50|true|FLOOR 50 --gauge"
    "naive Qt hidden|500|true|NAIVE 500"
    "naive Qt shown|50|true|NAIVE 50 --show"
    "xosview cpu|500|true|xosview -font fixed -xrm xosview*cpuPriority:5 XOSVIEW"
    "xosview cpu|100|true|xosview -font fixed -xrm xosview*cpuPriority:1 XOSVIEW"
    "gkrellm|100|gkrellm_conf|gkrellm"
    "conky|500|conky_conf 0.5|conky -c CONKY_CONF"
    "conky|100|conky_conf 0.1|conky -c CONKY_CONF"
)

# Whether the row NAME at ASKED ms is one that -O asks for.
row_selected()
{
    local name=$1 asked=$2 p pats
    [ -z "$ONLY" ] && return 0
    IFS=, read -r -a pats <<<"$ONLY"
    for p in "${pats[@]}"; do
        if [[ $p == *@* ]]; then
            # shellcheck disable=SC2053
            [[ $name == *${p%@*}* && $asked == ${p#*@} ]] && return 0
        else
            [[ $name == *$p* ]] && return 0
        fi
    done
    return 1
}

rows=()
for c in "${configs[@]}"; do
    IFS='|' read -r name asked _ _ <<<"$c"
    row_selected "$name" "$asked" || continue
    if [ "$MEASURE_ENV" = harness ] && [[ $name == *a11y* ]]; then
        e2e_log "skipping $name at $asked ms: accessibility rows need the user environment"
        continue
    fi
    rows+=("$c")
done
if [ -n "$LIST" ]; then
    for c in "${configs[@]}"; do IFS='|' read -r name asked _ <<<"$c"; echo "$name@$asked"; done
    exit 0
fi
[ ${#rows[@]} -gt 0 ] || e2e_fail "no row matches -O '$ONLY' (-L lists them)"

# Only what the chosen rows need.
needs() { local c; for c in "${rows[@]}"; do [[ $c == *"|$1"* ]] && return 0; done; return 1; }
tools=()
needs NAIVE && tools+=("$NAIVE")
needs FLOOR && tools+=("$FLOOR")
needs "a11y_shown" && tools+=("$A11Y_STAND_IN")
[ -z "$SKIP_START" ] && tools+=("$START_TIMER" "$NAIVE")
for t in "${tools[@]}"; do [ -x "$t" ] || e2e_fail "build $t first (cmake --build $BUILD)"; done
for t in xosview gkrellm conky; do
    needs "$t" && ! command -v $t >/dev/null && e2e_fail "$t missing (scripts/deps.sh test)"
done
command -v strace >/dev/null || e2e_fail "strace missing (scripts/deps.sh test)"
if needs "a11y_shown" && [ -z "$A11Y_LAUNCHER" ]; then
    e2e_fail "at-spi-bus-launcher missing (at-spi2-core; scripts/deps.sh test)"
fi
if [ -z "$BIN" ]; then
    cmake --install "$BUILD" --prefix "$E2E_TMP/prefix" >"$E2E_TMP/install.log" 2>&1 ||
        e2e_fail "cmake --install $BUILD failed"
    BIN="$E2E_TMP/prefix/bin/quorvane"
fi

e2e_xvfb
XVFB_PID=${E2E_PIDS[-1]}
e2e_wm
WM_PID=${E2E_PIDS[-1]}
e2e_tray trayer
TRAY_PID=${E2E_PIDS[-1]}
export HOME="$E2E_TMP/home"
[ "$LOADED" = 1 ] && bench_changing_load 100
[ "$LOADED" = fed ] && bench_fed_load 50 random

e2e_log "environment: $(bench_environment_name "$MEASURE_ENV"); ${#rows[@]} rows x $REPEATS; about $(((${#rows[@]} * REPEATS *
    (WARMUP + DURATION + RATE_SECONDS + 1) + 59) / 60)) min"
RESULTS="$E2E_TMP/results"
: >"$RESULTS"
for ((rep = 1; rep <= REPEATS; rep++)); do
    for c in "${rows[@]}"; do
        IFS='|' read -r name asked setup cmdline <<<"$c"
        rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME"
        rm -rf "$HOME" && mkdir -p "$HOME"
        if [ "$MEASURE_ENV" = user ] && [[ $name != *a11y* ]] && a11y_bus_owned; then
            e2e_log "WARNING: org.a11y.Bus is on the session bus before $name at $asked ms"
        fi
        if ! $setup; then
            e2e_log "  $name at $asked ms: setup failed"
            a11y_stop
            continue
        fi
        read -r -a cmd <<<"$cmdline"
        case ${cmd[0]} in
        BIN) cmd[0]=$BIN ;; FLOOR) cmd[0]=$FLOOR ;; NAIVE) cmd[0]=$NAIVE ;;
        esac
        [ "${cmd[-1]}" = CONKY_CONF ] && cmd[-1]="$E2E_TMP/conky.conf"
        if [ "${cmd[-1]}" = XOSVIEW ]; then unset 'cmd[-1]'; cmd+=("${XOSVIEW_CPU_ONLY[@]}"); fi
        e2e_log "[$rep/$REPEATS] measuring $name at $asked ms: ${WARMUP}s warm-up, ${DURATION}s"
        measure_program "$RESULTS" "$name" "$asked" "$rep" ${FED_RUN:+"$FED_RUN"} "${cmd[@]}" ||
            e2e_log "  $name failed"
        [ ${#A11Y_PIDS[@]} -gt 0 ] && a11y_stop
    done
done

# Start to tray icon shown (median of 7), the programs in turn.
START_Q="" START_N=""
if [ -z "$SKIP_START" ]; then
    rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME"
    quorvane_ini 3 0
    alternate_xembed_starts "$START_TIMER" 7 "$BIN" "$NAIVE" "$E2E_TMP/start.log" >"$E2E_TMP/starts"
    START_Q=$(cut -d'|' -f1 "$E2E_TMP/starts" | median)
    START_N=$(cut -d'|' -f2 "$E2E_TMP/starts" | median)
    START_Q=${START_Q:-?} START_N=${START_N:-?}
fi

case $LOADED in
1) LOAD_NOTE="a shell busy for a random part of every 100 ms beside the run (-l)" ;;
fed) LOAD_NOTE="fed: each program's /proc/stat says a random load, a new one every 50 ms (-F)" ;;
*) LOAD_NOTE="" ;;
esac
print_table "$RESULTS" "$START_Q" "$START_N" | tee ${OUT:+"$OUT"}
