#!/usr/bin/env bash
# Memory over a long run: Quorvane at 50 ms with the statistics window shown, under Xvfb
# with openbox and trayer; RSS, PSS and RssAnon every INTERVAL seconds for DURATION seconds.
# Flat means: after the first minute, RssAnon and RSS grow by less than 256 kB.
# -l: under a load that changes every sample (a shell busy for a random part of every 100 ms);
# -F: a fed load (root only: the program's own /proc/stat, a random load every 50 ms, so the
# caption and the gauge change at nearly every sample whatever the machine does);
# -s: on a StatusNotifierItem host (the tests' stand-in watcher) instead of trayer. Also
# prints the threads, descriptors, the private icon theme's size on its tmpfs, the CPU share,
# and the theme folders left in the runtime folder after Exit.
#
#   bench/memory_flat.sh [-d DURATION=600] [-i INTERVAL=30] [-l|-F] [-s] [-b QUORVANE] [-B BUILD_DIR]
set -uo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
DURATION=600 INTERVAL=30 BIN="" BUILD="$ROOT/build" LOAD=0 FED=0 SNI=0
while getopts "d:i:b:B:lFs" opt; do
    case $opt in
    d) DURATION=$OPTARG ;; i) INTERVAL=$OPTARG ;; b) BIN=$OPTARG ;; B) BUILD=$OPTARG ;;
    l) LOAD=1 ;; F) FED=1 ;; s) SNI=1 ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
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
if [ "$SNI" = 1 ]; then
    e2e_sni_watcher "$BUILD/tests/e2e/quorvane_sni_watcher"
    shown() { e2e_sni_item; }
else
    e2e_tray trayer
    shown() { e2e_tray_icon_window; }
fi
[ "$LOAD" = 1 ] && bench_changing_load 100
[ "$FED" = 1 ] && bench_fed_load 50 random
e2e_write_ini <<'INI'
[Settings]
Frequency=0
StartStats=1
INI
e2e_start_app ${FED_RUN:+"$FED_RUN"} "$BIN"
e2e_wait 20 shown || e2e_fail "no tray icon"

threads() { awk '/^Threads:/{print $2}' "/proc/$1/status"; }
descriptors() { find "/proc/$1/fd" -mindepth 1 -maxdepth 1 | wc -l; }
themes() { find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'quorvane-*' -type d | wc -l; }
# kB on the runtime folder's tmpfs (hard links counted once, as the memory is)
theme_kb() { du -sk "$XDG_RUNTIME_DIR"/quorvane-* 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
ticks0=$(proc_ticks "$APP_PID")
printf '%6s %9s %9s %9s %8s %6s %9s\n' "s" "RSS kB" "PSS kB" "RssAnon kB" "threads" "fds" "theme kB"
series="$E2E_TMP/series"
start=$SECONDS
while :; do
    proc_alive "$APP_PID" || e2e_fail "program ended after $((SECONDS - start)) s"
    read -r rss pss anon <<<"$(proc_memory "$APP_PID")"
    printf '%6d %9d %9d %9d %8d %6d %9d\n' $((SECONDS - start)) "$rss" "$pss" "$anon" \
        "$(threads "$APP_PID")" "$(descriptors "$APP_PID")" "$(theme_kb)" | tee -a "$series"
    [ $((SECONDS - start)) -ge "$DURATION" ] && break
    sleep "$INTERVAL"
done
awk '$1 >= 60 { if (!seen) { r0 = $2; a0 = $4; seen = 1 } r = $2; a = $4; if ($2 > rmax) rmax = $2; if ($4 > amax) amax = $4
                if ($2 + $7 > tmax) tmax = $2 + $7 }
END {
    printf "\nafter the first minute: RSS %+d kB (max %.1f MB), RssAnon %+d kB (max %.2f MB): %s\n",
        r - r0, rmax / 1024, a - a0, amax / 1024, (r - r0 < 256 && a - a0 < 256) ? "flat" : "GROWING"
    printf "RSS + icon theme on tmpfs, max: %.1f MB (goal 30): %s\n", tmax / 1024, tmax <= 30 * 1024 ? "met" : "MISSED"
}' "$series"
elapsed=$((SECONDS - start))
awk -v t="$(($(proc_ticks "$APP_PID") - ticks0))" -v hz="$(getconf CLK_TCK)" -v s="$elapsed" \
    'BEGIN { printf "CPU: %.2f %% of a core over %d s\n", 100 * t / hz / s, s }'
# Ended as a session manager ends it; its private icon theme must go with it.
kill -TERM "$APP_PID"
e2e_wait 10 e2e_ended "$APP_PID" || e2e_fail "the program did not end on SIGTERM"
echo "icon theme folders left after SIGTERM: $(themes)"
