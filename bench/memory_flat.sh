#!/usr/bin/env bash
# Memory over a long run: Quorvane at 50 ms with the statistics window shown, under Xvfb
# with openbox and trayer; RSS, PSS and RssAnon every INTERVAL seconds for DURATION seconds.
# Flat means: after the first minute, RssAnon and RSS grow by less than 256 kB.
#
#   bench/memory_flat.sh [-d DURATION=600] [-i INTERVAL=30] [-b QUORVANE] [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
DURATION=600 INTERVAL=30 BIN="" BUILD="$ROOT/build"
while getopts "d:i:b:B:" opt; do
    case $opt in
    d) DURATION=$OPTARG ;; i) INTERVAL=$OPTARG ;; b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;;
    *) sed -n '2,7p' "$0"; exit 2 ;;
    esac
done
E2E_LIMIT=$((DURATION + 300))
source "$ROOT/tests/e2e/lib.sh"
source "$HERE/measure.sh"
e2e_init
if [ -z "$BIN" ]; then
    cmake --install "$BUILD" --prefix "$E2E_TMP/prefix" >"$E2E_TMP/install.log" 2>&1 ||
        e2e_fail "cmake --install $BUILD failed"
    BIN="$E2E_TMP/prefix/bin/quorvane"
fi
e2e_xvfb
e2e_wm
e2e_tray trayer
e2e_write_ini <<'INI'
[Settings]
Frequency=0
StartStats=1
INI
e2e_start_app "$BIN"
e2e_wait 20 e2e_tray_icon_window || e2e_fail "no tray icon"

printf '%6s %9s %9s %9s\n' "s" "RSS kB" "PSS kB" "RssAnon kB"
series="$E2E_TMP/series"
start=$SECONDS
while :; do
    proc_alive "$APP_PID" || e2e_fail "program ended after $((SECONDS - start)) s"
    read -r rss pss anon <<<"$(proc_memory "$APP_PID")"
    printf '%6d %9d %9d %9d\n' $((SECONDS - start)) "$rss" "$pss" "$anon" | tee -a "$series"
    [ $((SECONDS - start)) -ge "$DURATION" ] && break
    sleep "$INTERVAL"
done
awk '$1 >= 60 { if (!seen) { r0 = $2; a0 = $4; seen = 1 } r = $2; a = $4; if ($2 > rmax) rmax = $2; if ($4 > amax) amax = $4 }
END {
    printf "\nafter the first minute: RSS %+d kB (max %.1f MB), RssAnon %+d kB (max %.2f MB): %s\n",
        r - r0, rmax / 1024, a - a0, amax / 1024, (r - r0 < 256 && a - a0 < 256) ? "flat" : "GROWING"
}' "$series"
