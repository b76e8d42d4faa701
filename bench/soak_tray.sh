#!/usr/bin/env bash
# Soak run of the tray display: the program on an XEmbed tray host at the shortest polling
# interval (50 ms, Frequency=0 in QUORVANE.INI) for SOAK_SECONDS (default 600). Prints the
# resident set size every SOAK_STEP seconds and the growth after the first minute, which
# must stay under 2 MB (2048 kB): icon and tooltip churn must not leak.
#   bench/soak_tray.sh build/app/quorvane
# Long by design: run it by hand or with `ctest -C Soak -R soak_tray`, not in the default run.
source "$(dirname "$0")/../tests/e2e/lib.sh"
QUORVANE=${1:?usage: soak_tray.sh QUORVANE_BINARY}
SOAK_SECONDS=${SOAK_SECONDS:-600}
SOAK_STEP=${SOAK_STEP:-10}
LIMIT_KB=2048
E2E_LIMIT=$((SOAK_SECONDS + 120))

e2e_init
e2e_xvfb
e2e_tray trayer
e2e_write_ini <<'INI'
[Settings]
Frequency=0
INI
e2e_start_app "$QUORVANE"
e2e_wait 15 e2e_tray_icon_window || e2e_fail "no tray icon"

rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$APP_PID/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$APP_PID/stat"; }

start=$SECONDS
baseline=""
peak=0
printf '%8s %10s %10s\n' "seconds" "RSS kB" "CPU s"
while [ $((SECONDS - start)) -lt "$SOAK_SECONDS" ]; do
    sleep "$SOAK_STEP" # the sampling period of this measurement
    kill -0 "$APP_PID" 2>/dev/null || e2e_fail "program ended during the soak"
    t=$((SECONDS - start))
    rss=$(rss_kb)
    cpu=$(awk -v c="$(cpu_ticks)" -v h="$(getconf CLK_TCK)" 'BEGIN{printf "%.1f", c / h}')
    printf '%8d %10d %10s\n' "$t" "$rss" "$cpu"
    if [ -z "$baseline" ] && [ "$t" -ge 60 ]; then baseline=$rss; fi
    if [ -n "$baseline" ] && [ "$rss" -gt "$peak" ]; then peak=$rss; fi
done
[ -n "$baseline" ] || e2e_fail "soak shorter than a minute"
final=$(rss_kb)
growth=$((final - baseline))
peak_growth=$((peak - baseline))
echo "RSS at 1 min: $baseline kB; at end: $final kB; growth: $growth kB (peak +$peak_growth kB); limit $LIMIT_KB kB"
[ "$growth" -lt "$LIMIT_KB" ] || e2e_fail "RSS grew by $growth kB after the first minute"
exit 0
