# Measuring helpers for the whole-program benchmarks, sourced after tests/e2e/lib.sh.
# Expects WARMUP, DURATION, RATE_SECONDS, XVFB_PID, WM_PID, TRAY_PID; MEASURE_ENV names the
# environment the rows run in, BUS_PID is the session bus's daemon where there is one.

CLK_TCK=$(getconf CLK_TCK)

# What the rows run in, by name: "user" is a user's session (a session bus, none of the test
# harness's switches), "harness" the end-to-end harness's (no session bus,
# QT_ACCESSIBILITY=0, NO_AT_BRIDGE=1, as lib.sh exports them).
bench_environment() # user|harness
{
    [ "$1" = user ] || return 0
    unset QT_ACCESSIBILITY NO_AT_BRIDGE
    e2e_session_bus
}
bench_environment_name() # user|harness
{
    case $1 in
    user) echo "user's (session bus, no accessibility variables)" ;;
    *) echo "test harness (no session bus, QT_ACCESSIBILITY=0, NO_AT_BRIDGE=1)" ;;
    esac
}

# utime + stime of a process (all its threads), in clock ticks.
proc_ticks()
{
    local s
    s=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
    s=${s##*) }
    # shellcheck disable=SC2086
    set -- $s
    echo $((${12} + ${13}))
}

# CPU time of a process so far: "US TICKS THREADS", the scheduler's own count summed over
# its live threads in µs, utime + stime in clock ticks (threads that ended included), and
# each live thread's id and count (",TID:US,TID:US"). The clock ticks are 10 ms: a quiet
# row spends a few of them in 15 s.
proc_cpu()
{
    local t s us=0 threads=""
    for t in /proc/"$1"/task/*; do
        read -r s _ <"$t/schedstat" 2>/dev/null || continue
        us=$((us + s / 1000)) threads+=",${t##*/}:$((s / 1000))"
    done
    echo "$us $(proc_ticks "$1") ${threads:-,}"
}

# CPU time between two proc_cpu readings, in µs, by the scheduler's counts: each thread
# that lives at both readings counts its difference, one that started between counts from
# its start. One that ended between counts nothing more: Qt's pooled threads end after 30 s
# of idling, inside a row's window, and with the clock ticks instead a row at 50 ms would
# be read to 10 ms in 30 s. Where the clock ticks say more than two ticks beyond that, a
# thread that ended did work, and the clock ticks are taken. With no thread readable (a
# kernel without the counts, a process gone): the clock ticks.
cpu_between() # "START" "END"
{
    local us0 ticks0 threads0 us1 ticks1 threads1 entry
    read -r us0 ticks0 threads0 <<<"$1"
    read -r us1 ticks1 threads1 <<<"$2"
    local by_ticks=$(((ticks1 - ticks0) * 1000000 / CLK_TCK))
    if [ "$threads0" = , ] || [ "$threads1" = , ]; then echo "$by_ticks"; return; fi
    local -A before=()
    for entry in ${threads0//,/ }; do before[${entry%%:*}]=${entry#*:}; done
    local spent=0 tid
    for entry in ${threads1//,/ }; do
        tid=${entry%%:*}
        spent=$((spent + ${entry#*:} - ${before[$tid]:-0}))
    done
    if ((by_ticks - spent > 2 * 1000000 / CLK_TCK)); then echo "$by_ticks"; else echo "$spent"; fi
}

# The middle of the numbers on standard input (the lower of the two middle ones); nothing
# when there are none.
median() { grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# Start to the icon docked in a running XEmbed tray, Quorvane and the plain Qt program in
# turn (a machine that slows down or speeds up meanwhile weighs on both alike), timed by
# TIMER (bench/tray_start_time). One line per run: "QUORVANE_MS|NAIVE_MS", a side empty
# where no start was timed; TIMER's messages go to LOG.
alternate_xembed_starts() # TIMER RUNS QUORVANE NAIVE LOG
{
    local timer=$1 runs=$2 bin=$3 naive=$4 log=$5 i q n
    for ((i = 1; i <= runs; ++i)); do
        q=$("$timer" 1 "$bin" 2>>"$log" | awk '/median/{print $2}')
        n=$("$timer" 1 "$naive" 500 2>>"$log" | awk '/median/{print $2}')
        echo "$q|$n"
    done
}

# A load that changes every PERIOD ms: busy for a random part of each period, so that every
# sample differs (a fixed pattern can settle in phase with the ticks). The busy part is a
# background shell of its own, added to E2E_PIDS, so that the harness's end stops it.
bench_changing_load() # PERIOD_MS
{
    local period=$1
    ( while :; do
        t=${EPOCHREALTIME/./} busy=$((RANDOM % period))
        while ((${EPOCHREALTIME/./} - t < busy * 1000)); do :; done
        sleep "$(awk -v ms=$((period - busy)) 'BEGIN { printf "%.3f", ms / 1000 }')"
    done ) >/dev/null 2>&1 &
    E2E_PIDS+=($!)
}

# A fed load (root only): a file in place of /proc/stat whose counters say 23 % and 67 % in
# turn (with "random": a random load), advanced every PERIOD_MS, and FED_RUN, a command that runs a program (keeping its
# pid) in a mount namespace of its own where /proc/stat is that file. Every program run
# through it sees a load that changes at each sample, whatever the machine's real load,
# which on a busy machine stays at 100 % and changes nothing.
bench_fed_load() # PERIOD_MS [random]
{
    local random=${2:-}
    [ "$(id -u)" = 0 ] || e2e_fail "a fed load needs root (a mount namespace per program)"
    local stat="$E2E_TMP/fed-stat"
    printf 'cpu  0 0 0 0 0 0 0 0 0 0\n' >"$stat"
    ( busy=0 idle=0 k=0 pause=$(awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }')
      while :; do
          k=$((1 - k)) b=$((k ? 23 : 67))
          [ -n "$random" ] && b=$((RANDOM % 101))
          busy=$((busy + b)) idle=$((idle + 100 - b))
          printf 'cpu  %d 0 0 %d 0 0 0 0 0 0\n' "$busy" "$idle" >"$stat"
          sleep "$pause"
      done ) >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    # shellcheck disable=SC2016
    FED_RUN="$E2E_TMP/fed-run"
    printf '#!/bin/sh\nexec unshare -m --propagation private sh -c '"'"'mount --bind "$0" /proc/stat && exec "$@"'"'"' "%s" "$@"\n' \
        "$stat" >"$FED_RUN"
    chmod +x "$FED_RUN"
}

# "RSS PSS RSSANON" in kB.
proc_memory()
{
    local rss pss anon
    rss=$(awk '/^Rss:/{print $2}' "/proc/$1/smaps_rollup" 2>/dev/null)
    pss=$(awk '/^Pss:/{print $2}' "/proc/$1/smaps_rollup" 2>/dev/null)
    anon=$(awk '/^RssAnon:/{print $2}' "/proc/$1/status" 2>/dev/null)
    echo "${rss:-0} ${pss:-0} ${anon:-0}"
}

proc_alive() { [ -d "/proc/$1" ] && [ "$(cut -d' ' -f3 <"/proc/$1/stat" 2>/dev/null)" != Z ]; }

# Samples per second: the process's reads of /proc/stat traced for RATE_SECONDS, reads
# closer than 15 ms together counted as one sample.
sample_rate()
{
    local pid=$1 trace="$E2E_TMP/strace-$1.log"
    timeout -s INT "$RATE_SECONDS" strace -f -tt -y -e trace=openat,read,pread64 -o "$trace" -p "$pid" \
        >/dev/null 2>&1
    awk '
        /<\/proc\/stat>/ && /(read|pread64)\(/ || /openat\(.*"\/proc\/stat"/ {
            for (i = 1; i <= 2; ++i) if ($i ~ /^[0-9]+:[0-9]+:[0-9.]+$/) { split($i, t, ":"); break }
            s = t[1] * 3600 + t[2] * 60 + t[3]
            if (n == 0 || s - last > 0.015) { ++n; if (n == 1) first = s; lastStart = s }
            last = s
        }
        END {
            if (n >= 2) printf "%.2f\n", (n - 1) / (lastStart - first)
            else printf "%.2f\n", n / '"$RATE_SECONDS"'
        }' "$trace"
}

# Every process below PID (children, grandchildren, ...).
proc_descendants()
{
    local c
    for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        echo "$c"
        proc_descendants "$c"
    done
}

# Accessibility switched on as a screen reader has it: the AT-SPI bus launcher owns
# org.a11y.Bus on the session bus with accessibility and the screen reader on, runs the
# AT-SPI bus, and that bus starts the registry on first use. The stand-in screen reader
# (bench/ScreenReaderStandIn.cpp, at A11Y_STAND_IN) registers for object, window and focus
# events and receives them. Needs a session bus. Sets A11Y_PIDS (launcher, bus, registry,
# stand-in) and exports QT_ACCESSIBILITY=1 for the programs started until a11y_stop.
A11Y_PIDS=()
A11Y_LAUNCHER=""
for launcher in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$launcher" ] && { A11Y_LAUNCHER=$launcher; break; }
done
unset launcher
a11y_bus_owned()
{
    busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
        NameHasOwner s org.a11y.Bus 2>/dev/null | grep -qx 'b true'
}
a11y_bus_released() { ! a11y_bus_owned; }
a11y_start()
{
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { e2e_log "accessibility needs a session bus"; return 1; }
    [ -n "$A11Y_LAUNCHER" ] || { e2e_log "at-spi-bus-launcher missing (at-spi2-core)"; return 1; }
    local launcher standin
    "$A11Y_LAUNCHER" --launch-immediately --a11y=1 --screen-reader=1 >>"$E2E_TMP/atspi.log" 2>&1 &
    launcher=$!
    E2E_PIDS+=("$launcher")
    A11Y_PIDS=("$launcher")
    e2e_wait 20 a11y_bus_owned || { e2e_log "at-spi-bus-launcher did not take org.a11y.Bus"; a11y_stop; return 1; }
    : >"$E2E_TMP/stand-in.log"
    "$A11Y_STAND_IN" >"$E2E_TMP/stand-in.log" 2>>"$E2E_TMP/atspi.log" &
    standin=$!
    E2E_PIDS+=("$standin")
    # Registered with the registry once ready: the bus and the registry run by then.
    e2e_wait 20 grep -q '^ready' "$E2E_TMP/stand-in.log" ||
        { e2e_log "the stand-in screen reader did not register"; A11Y_PIDS+=("$standin"); a11y_stop; return 1; }
    local below
    mapfile -t below < <(proc_descendants "$launcher")
    A11Y_PIDS+=("${below[@]}" "$standin")
    export QT_ACCESSIBILITY=1
}
a11y_stop()
{
    local i
    unset QT_ACCESSIBILITY
    # Newest first: the stand-in, the registry, the bus, then the launcher.
    for ((i = ${#A11Y_PIDS[@]} - 1; i >= 0; i--)); do e2e_stop_pid "${A11Y_PIDS[$i]}"; done
    A11Y_PIDS=()
    e2e_wait 10 a11y_bus_released || e2e_log "WARNING: org.a11y.Bus still owned after the accessibility row"
}
# Events the stand-in screen reader received so far.
a11y_events() { awk '$1 == "events" { n = $2 } END { print n + 0 }' "$E2E_TMP/stand-in.log" 2>/dev/null; }

# measure_program RESULTS NAME ASKED_MS REPEAT COMMAND...: appends
#   env|name|asked|repeat|samples/s|program %|X %|host %|RSS kB|PSS kB|RssAnon kB|bus %|a11y %|a11y events/s
# "bus %" is the session bus's daemon ("-" without one). The last two are "-" unless
# accessibility is on (A11Y_PIDS): then the CPU of the AT-SPI bus, its registry, the
# launcher and the stand-in, and the events the stand-in received.
measure_program()
{
    local results=$1 name=$2 asked=$3 repeat=$4
    shift 4
    echo "== $name at $asked ms, repeat $repeat: $*" >>"$E2E_TMP/programs.log"
    "$@" >>"$E2E_TMP/programs.log" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    sleep "$WARMUP"
    if ! proc_alive "$pid"; then
        wait "$pid"
        e2e_log "$name ended during warm-up, exit code $? (its output: $E2E_TMP/programs.log)"
        return 1
    fi
    # CPU in µs over the window: the program, the X server, the tray host and the window
    # manager, the bus daemon, the accessibility processes.
    local t0 y0=0 t1 y1=0 p da dx dh db=0 de=0
    local -a before=() watched=("$pid" "$XVFB_PID" "$TRAY_PID" "$WM_PID" ${BUS_PID:+"$BUS_PID"} "${A11Y_PIDS[@]}")
    for p in "${watched[@]}"; do before+=("$(proc_cpu "$p")"); done
    [ ${#A11Y_PIDS[@]} -gt 0 ] && y0=$(a11y_events)
    t0=$(date +%s%N)
    sleep "$DURATION"
    local -a spent=()
    for p in "${!watched[@]}"; do spent+=("$(cpu_between "${before[$p]}" "$(proc_cpu "${watched[$p]}")")"); done
    [ ${#A11Y_PIDS[@]} -gt 0 ] && y1=$(a11y_events)
    t1=$(date +%s%N)
    da=${spent[0]} dx=${spent[1]} dh=$((spent[2] + spent[3]))
    p=4
    [ -n "${BUS_PID:-}" ] && { db=${spent[4]}; p=5; }
    for ((; p < ${#spent[@]}; ++p)); do de=$((de + spent[p])); done
    if ! proc_alive "$pid"; then
        wait "$pid"
        e2e_log "$name ended during the measurement, exit code $?"
        return 1
    fi
    local mem rate
    mem=$(proc_memory "$pid")
    rate=$(sample_rate "$pid")
    e2e_stop_pid "$pid"
    awk -v env="$MEASURE_ENV" -v n="$name" -v a="$asked" -v rep="$repeat" -v r="$rate" \
        -v hz=1000000 -v m="$mem" -v a11y=${#A11Y_PIDS[@]} -v bus="${BUS_PID:-}" \
        -v da="$da" -v dx="$dx" -v dh="$dh" -v db="$db" \
        -v de="$de" -v dy=$((y1 - y0)) -v ns=$((t1 - t0)) 'BEGIN {
        wall = ns / 1e9; split(m, mm, " ")
        printf "%s|%s|%s|%s|%.2f|%.3f|%.3f|%.3f|%d|%d|%d", env, n, a, rep, r, 100 * da / hz / wall,
            100 * dx / hz / wall, 100 * dh / hz / wall, mm[1], mm[2], mm[3]
        if (bus != "") printf "|%.3f", 100 * db / hz / wall
        else printf "|-"
        if (a11y > 0) printf "|%.3f|%.2f\n", 100 * de / hz / wall, dy / wall
        else printf "|-|-\n"
    }' | tee -a "$results" >&2
}

# print_table RESULTS START_QUORVANE_MS START_NAIVE_MS: under a line naming the environment
# (MEASURE_ENV), one row per program and interval, the median over its repeats; the CPU
# columns also give the spread (min-max).
print_table()
{
    awk -F'|' -v sq="$2" -v sn="$3" -v envs="$MEASURE_ENV" -v load="${LOAD_NOTE:-}" '
    function sortv(arr, m,    i, j, t) {   # insertion sort of arr[1..m]
        for (i = 2; i <= m; ++i) { t = arr[i]; for (j = i - 1; j >= 1 && arr[j] > t; --j) arr[j + 1] = arr[j]; arr[j + 1] = t }
    }
    # Median, min and max of metric f over the repeats of row k: sets MED, MIN, MAX.
    function stats(k, f,    i, m, arr) {
        m = cnt[k]
        for (i = 1; i <= m; ++i) arr[i] = val[k, f, i]
        sortv(arr, m)
        MIN = arr[1]; MAX = arr[m]
        MED = (m % 2) ? arr[(m + 1) / 2] : (arr[m / 2] + arr[m / 2 + 1]) / 2
    }
    function med(k, f) { stats(k, f); return MED }
    function span(k, f) { stats(k, f); return m1 ? sprintf("%.3f", MED) : sprintf("%.3f (%.3f-%.3f)", MED, MIN, MAX) }
    function cell(k, f) { stats(k, f); return m1 ? sprintf("%7.3f", MED) : sprintf("%7.3f %5.3f-%5.3f", MED, MIN, MAX) }
    function verdict(ok) { return ok ? "met" : "MISSED" }
    # Repeat by repeat, row q against row g of the same round: the median of the ratios per
    # sample and the ranks around it that hold the true median with at least 95 % (binomial,
    # no assumption on the noise), and where the limit lies against them. Empty below 6.
    function pairs(q, g, lim,    i, m, arr, k, c, t, lo, hi, where) {
        m = 0
        for (i = 1; i <= cnt[q] && i <= cnt[g]; ++i)
            if (val[g, 5, i] > 0) arr[++m] = val[q, 5, i] / val[g, 5, i]
        if (m < 6) return ""
        sortv(arr, m)
        c = 1; t = 0
        for (k = 1; k <= int(m / 2); ++k) {
            t += c
            if (1 - 2 * t / 2 ^ m < 0.95) break
            lo = arr[k]; hi = arr[m + 1 - k]
            c = c * (m - k + 1) / k
        }
        where = hi <= lim ? "all of it within the goal" : lo > lim ? "all of it above the goal" : "the goal inside it"
        return sprintf("    repeat by repeat: median %.2f, 95 %% interval %.2f-%.2f (%s)\n",
            (m % 2) ? arr[(m + 1) / 2] : (arr[m / 2] + arr[m / 2 + 1]) / 2, lo, hi, where)
    }
    function has(k) { return k in cnt }
    {
        k = $2 "@" $3
        if (!(k in cnt)) { keys[++n] = k; name[k] = $2; asked[k] = $3 }
        i = ++cnt[k]
        if (i > reps) reps = i
        # 1 rate, 2 prog, 3 X, 4 prog+X, 5 ms per sample, 6 tray+wm, 7-9 memory, 10 a11y,
        # 11 events/s, 12 session bus
        val[k, 1, i] = $5; val[k, 2, i] = $6; val[k, 3, i] = $7; val[k, 4, i] = $6 + $7
        val[k, 5, i] = $5 > 0 ? ($6 + $7) * 10 / $5 : -1
        val[k, 6, i] = $8; val[k, 7, i] = $9; val[k, 8, i] = $10; val[k, 9, i] = $11
        val[k, 12, i] = $12
        if ($12 != "-") hasbus[k] = 1
        if ($13 != "-") { a11yrow[k] = 1; val[k, 10, i] = $13; val[k, 11, i] = $14 }
    }
    END {
        if (envs == "user")
            print "environment: user (a private session bus, its daemon in \"bus\"; QT_ACCESSIBILITY and NO_AT_BRIDGE not set)"
        else if (envs == "harness")
            print "environment: harness (no session bus; QT_ACCESSIBILITY=0, NO_AT_BRIDGE=1)"
        else print "environment: " envs
        print "load: " (load != "" ? load : "none beside the run")
        m1 = reps <= 1
        if (!m1) printf "%d repeats, programs alternating; median, and min-max for the CPU columns\n", reps
        w = m1 ? 7 : 19
        printf "%-19s %5s %2s %7s %*s %*s %*s %*s %*s %6s %6s %6s %7s\n", "program", "asked", "n", "samples",
            w, "prog", w, "X", w, "prog+X", w, "ms/smpl", w, "tray+wm", "bus", "RSS", "PSS", "RssAnon"
        printf "%-19s %5s %2s %7s %*s %*s %*s %*s %*s %6s %6s %6s %7s\n", "", "ms", "", "per s",
            w, "%core", w, "%core", w, "%core", w, "prog+X", w, "%core", "%core", "MB", "MB", "MB"
        for (i = 1; i <= n; ++i) {
            k = keys[i]
            printf "%-19s %5s %2d %7.2f %s %s %s %s %s %6s %6.1f %6.1f %7.2f\n", name[k], asked[k], cnt[k],
                med(k, 1), cell(k, 2), cell(k, 3), cell(k, 4), cell(k, 5), cell(k, 6),
                (k in hasbus) ? sprintf("%6.3f", med(k, 12)) : "-",
                med(k, 7) / 1024, med(k, 8) / 1024, med(k, 9) / 1024
        }
        if (sq != "" || sn != "")
            printf "\nstart to tray icon shown (median of 7): quorvane %s ms, naive Qt %s ms\n", sq, sn
        na = 0
        for (i = 1; i <= n; ++i) if (keys[i] in a11yrow) ++na
        if (na) {
            print "\naccessibility on (rows \"a11y\": at-spi-bus-launcher with accessibility and the screen reader on,"
            print "its AT-SPI bus and registry, QT_ACCESSIBILITY=1, a stand-in screen reader receiving object,"
            print "window and focus events; it makes no calls back):"
            for (i = 1; i <= n; ++i) {
                k = keys[i]
                if (!(k in a11yrow)) continue
                off = "quorvane " substr(name[k], length("quorvane a11y ") + 1) "@" asked[k]
                printf "  %-22s %3s ms: per sample %.3f ms", name[k], asked[k], med(k, 5)
                if (has(off) && med(off, 5) > 0)
                    printf " (off: %.3f ms, x%.2f)", med(off, 5), med(k, 5) / med(off, 5)
                printf "; bus+registry+stand-in %s %%core; events %.2f per sample\n", span(k, 10),
                    (med(k, 1) > 0) ? med(k, 11) / med(k, 1) : 0
            }
        }
        print "\ngoals (ratios of medians; <= 1 is met unless said otherwise):"
        q5h = "quorvane hidden@500"; x5 = "xosview cpu@500"; x1 = "xosview cpu@100"
        q1s = "quorvane shown@100"; q50 = "quorvane shown@50"; n50 = "naive Qt shown@50"
        if (has(q5h) && has(x5)) {
            r = med(q5h, 4) / med(x5, 4)
            printf "  500 ms hidden, prog+X vs xosview 500 ms:           %.2f  %s\n", r, verdict(r <= 1)
        }
        if (has(q1s) && has(x1)) {
            r = med(q1s, 5) / med(x1, 5)
            printf "  100 ms shown, per sample vs xosview 100 ms:        %.2f  %s\n", r, verdict(r <= 1)
        }
        if (has(q50) && has(x1)) {
            r = med(q50, 5) / med(x1, 5)
            printf "  50 ms shown, per sample vs xosview 100 ms:         %.2f  %s\n", r, verdict(r <= 1)
            s = med(q50, 4)
            printf "  50 ms shown, prog+X %% of one core (< 1):           %.2f  %s\n", s, verdict(s < 1)
        }
        f1 = "floor raw xcb@100"; f50 = "floor raw xcb@50"
        if (has(q1s) && has(f1) && med(f1, 5) > 0)
            printf "  100 ms shown, per sample vs the raw-xcb floor:     %.2f  (xosview: %.2f)\n",
                med(q1s, 5) / med(f1, 5), has(x1) ? med(x1, 5) / med(f1, 5) : -1
        if (has(q50) && has(f50) && med(f50, 5) > 0)
            printf "  50 ms shown, per sample vs the raw-xcb floor:      %.2f\n", med(q50, 5) / med(f50, 5)
        # The fair floor: the chart and the tray gauge; 1.2 times it while the load changes.
        lim = load != "" ? 1.2 : 1.0
        g1 = "floor xcb+gauge@100"; g50 = "floor xcb+gauge@50"
        if (has(q1s) && has(g1) && med(g1, 5) > 0) {
            r = med(q1s, 5) / med(g1, 5)
            printf "  100 ms shown, per sample vs floor+gauge (<= %.1f):  %.2f  %s\n", lim, r, verdict(r <= lim)
            printf "%s", pairs(q1s, g1, lim)
        }
        if (has(q50) && has(g50) && med(g50, 5) > 0) {
            r = med(q50, 5) / med(g50, 5)
            printf "  50 ms shown, per sample vs floor+gauge (<= %.1f):   %.2f  %s\n", lim, r, verdict(r <= lim)
            printf "%s", pairs(q50, g50, lim)
        }
        if (has(q1s) && has(g1))
            printf "  100 ms shown, tray+wm vs floor+gauge:               %.3f / %.3f %%core  %s\n",
                med(q1s, 6), med(g1, 6), verdict(med(q1s, 6) <= med(g1, 6))
        if (has(q50) && has(g50))
            printf "  50 ms shown, tray+wm vs floor+gauge:                %.3f / %.3f %%core  %s\n",
                med(q50, 6), med(g50, 6), verdict(med(q50, 6) <= med(g50, 6))
        if (has(q50) && has(n50)) {
            r = med(n50, 5) / med(q50, 5)
            printf "  50 ms shown, naive Qt per sample / quorvane (>= 3): %.2f  %s\n", r, verdict(r >= 3)
        }
        # The memory goals are for the program as it is usually run: accessibility off.
        maxa = 0; maxr = 0; found = 0
        for (i = 1; i <= n; ++i) {
            k = keys[i]
            if (name[k] !~ /^quorvane/ || (k in a11yrow)) continue
            found = 1
            for (j = 1; j <= cnt[k]; ++j) {
                if (val[k, 9, j] > maxa) maxa = val[k, 9, j]
                if (val[k, 7, j] > maxr) maxr = val[k, 7, j]
            }
        }
        if (found) printf "  quorvane RssAnon max %.2f MB (< 5):                 %s\n", maxa / 1024, verdict(maxa < 5 * 1024)
        if (found) printf "  quorvane RSS max %.1f MB (< 30):                    %s\n", maxr / 1024, verdict(maxr < 30 * 1024)
        if (sq != "" && sn != "" && sq != "?" && sn != "?")
            printf "  start to icon, quorvane / naive Qt:                %.2f  %s\n", sq / sn, verdict(sq <= sn)
    }' "$1"
}
