#!/usr/bin/env bash
# Start-up settings: Frequency=4 in the settings file makes the program sample once a second;
# without a file it samples every 500 ms. Each sample reads /proc/stat once, so the gaps
# between those reads, traced with strace, are the tick period.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: settings_frequency.sh QUORVANE_BINARY}
command -v strace >/dev/null || e2e_fail "strace is missing: run scripts/deps.sh test"

e2e_init
e2e_xvfb

# Traces the program's reads into $TRACE, each with the path of its descriptor (in this
# shell, so the harness can end it). /proc/stat is opened once and read at every sample.
start_trace()
{
    TRACE="$E2E_TMP/trace-$APP_PID.log"
    strace -f -qq -ttt -y -e trace=read,pread64 -o "$TRACE" -p "$APP_PID" >/dev/null \
        2>"$E2E_TMP/strace.log" &
    E2E_PIDS+=($!)
}

stat_read_lines() { grep -E '(read|pread64)\([0-9]+</proc/stat>' "$TRACE" 2>/dev/null; }
stat_reads() { stat_read_lines | wc -l; }
enough_reads() { [ "$(stat_reads)" -ge "$1" ]; }

# The median gap in ms between the traced reads of /proc/stat.
median_gap_ms()
{
    stat_read_lines |
        awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+\.[0-9]+$/) { print $i; break } }' |
        awk 'NR > 1 { printf "%d\n", ($1 - prev) * 1000 } { prev = $1 }' |
        sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# Starts the program, traces it until it has read /proc/stat 9 times, prints the median gap.
measure()
{
    e2e_start_app "$QUORVANE"
    start_trace
    e2e_wait 30 enough_reads 9 || e2e_fail "only $(stat_reads) reads of /proc/stat in 30 s"
    MS=$(median_gap_ms)
    e2e_stop_pid "$APP_PID"
}

# With Frequency=4: 1000 ms.
printf '[Settings]\nFrequency=4\n' | e2e_write_ini
measure
e2e_log "Frequency=4: median gap ${MS} ms"
[ "$MS" -ge 900 ] && [ "$MS" -le 1150 ] || e2e_fail "Frequency=4 ticks every ${MS} ms, not 1000"

# The same program without a settings file: the default 500 ms.
rm -f "$(e2e_ini)"
measure
e2e_log "no settings file: median gap ${MS} ms"
[ "$MS" -ge 430 ] && [ "$MS" -le 600 ] || e2e_fail "default ticks every ${MS} ms, not 500"
[ ! -e "$(e2e_ini)" ] || e2e_fail "start-up wrote a settings file"
exit 0
