#!/usr/bin/env bash
# Whole-program cost of Quorvane beside Debian's CPU meters, under Xvfb with openbox and an
# XEmbed tray host. For each configuration: start, warm up, then over DURATION seconds the
# CPU time (utime + stime per wall second, % of one core) of the program, of the X server and
# of the tray host + window manager; at the end RSS/PSS (smaps_rollup) and RssAnon; then the
# real sampling rate, from the program's reads of /proc/stat traced for a few seconds.
# Finally start-to-tray-icon time against a plain Qt tray program. Prints one table.
#
#   bench/whole_program.sh [-d DURATION] [-w WARMUP] [-b QUORVANE] [-B BUILD_DIR] [-o FILE]
#
# Default: installs BUILD_DIR (build/) into a temporary prefix and runs that copy.
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
DURATION=60 WARMUP=10 RATE_SECONDS=5 BIN="" BUILD="$ROOT/build" OUT="" ONLY=""
while getopts "d:w:b:B:o:r:O:" opt; do
    case $opt in
    d) DURATION=$OPTARG ;; w) WARMUP=$OPTARG ;; b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;;
    o) OUT=$OPTARG ;; r) RATE_SECONDS=$OPTARG ;; O) ONLY=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
    esac
done
E2E_LIMIT=3600
source "$ROOT/tests/e2e/lib.sh"
source "$HERE/measure.sh"
e2e_init

NAIVE="$BUILD/bench/naive_tray"
START_TIMER="$BUILD/bench/tray_start_time"
FLOOR="$BUILD/bench/floor_meter"
for t in "$NAIVE" "$START_TIMER" "$FLOOR"; do [ -x "$t" ] || e2e_fail "build $t first (ninja -C $BUILD)"; done
for t in xosview gkrellm conky strace; do command -v $t >/dev/null || e2e_fail "$t missing (scripts/deps.sh test)"; done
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

quorvane_ini() { # FREQUENCY_INDEX SHOW(0|1)
    e2e_write_ini <<INI
[Settings]
Frequency=$1
StartStats=$2
INI
}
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
    "quorvane hidden|500|quorvane_ini 3 0|$BIN"
    "quorvane shown|500|quorvane_ini 3 1|$BIN"
    "quorvane shown|100|quorvane_ini 1 1|$BIN"
    "quorvane hidden|50|quorvane_ini 0 0|$BIN"
    "quorvane shown|50|quorvane_ini 0 1|$BIN"
    "floor raw xcb|100|true|$FLOOR 100"
    "floor raw xcb|50|true|$FLOOR 50"
    "naive Qt hidden|500|true|$NAIVE 500"
    "naive Qt shown|50|true|$NAIVE 50 --show"
    "xosview cpu|500|true|xosview -font fixed -xrm xosview*cpuPriority:5 XOSVIEW"
    "xosview cpu|100|true|xosview -font fixed -xrm xosview*cpuPriority:1 XOSVIEW"
    "gkrellm|100|gkrellm_conf|gkrellm"
    "conky|500|conky_conf 0.5|conky -c $E2E_TMP/conky.conf"
    "conky|100|conky_conf 0.1|conky -c $E2E_TMP/conky.conf"
)

RESULTS="$E2E_TMP/results"
: >"$RESULTS"
for c in "${configs[@]}"; do
    IFS='|' read -r name asked setup cmdline <<<"$c"
    [ -n "$ONLY" ] && [[ "$name" != *$ONLY* ]] && continue
    rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME"
    rm -rf "$HOME" && mkdir -p "$HOME"
    $setup
    read -r -a cmd <<<"$cmdline"
    if [ "${cmd[-1]}" = XOSVIEW ]; then unset 'cmd[-1]'; cmd+=("${XOSVIEW_CPU_ONLY[@]}"); fi
    e2e_log "measuring $name at $asked ms: ${WARMUP}s warm-up, ${DURATION}s"
    measure_program "$RESULTS" "$name" "$asked" "${cmd[@]}" || e2e_log "  $name failed"
done

# Start to tray icon shown (median of 7).
rm -rf "$XDG_CONFIG_HOME" && mkdir -p "$XDG_CONFIG_HOME"
quorvane_ini 3 0
START_Q=$("$START_TIMER" 7 "$BIN" 2>>"$E2E_TMP/start.log" | awk '/median/{print $2}')
START_N=$("$START_TIMER" 7 "$NAIVE" 500 2>>"$E2E_TMP/start.log" | awk '/median/{print $2}')

print_table "$RESULTS" "${START_Q:-?}" "${START_N:-?}" | tee ${OUT:+"$OUT"}
