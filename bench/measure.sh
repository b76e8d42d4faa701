# Measuring helpers for the whole-program benchmarks, sourced after tests/e2e/lib.sh.
# Expects WARMUP, DURATION, RATE_SECONDS, XVFB_PID, WM_PID, TRAY_PID.

CLK_TCK=$(getconf CLK_TCK)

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

# measure_program RESULTS NAME ASKED_MS COMMAND...: appends
#   name|asked|samples/s|program %|X %|host %|RSS kB|PSS kB|RssAnon kB
measure_program()
{
    local results=$1 name=$2 asked=$3
    shift 3
    "$@" >>"$E2E_TMP/programs.log" 2>&1 &
    local pid=$!
    E2E_PIDS+=("$pid")
    sleep "$WARMUP"
    proc_alive "$pid" || { e2e_log "$name ended during warm-up"; return 1; }
    local a0 x0 h0 t0 a1 x1 h1 t1
    a0=$(proc_ticks "$pid") x0=$(proc_ticks "$XVFB_PID")
    h0=$(($(proc_ticks "$TRAY_PID") + $(proc_ticks "$WM_PID"))) t0=$(date +%s%N)
    sleep "$DURATION"
    a1=$(proc_ticks "$pid") x1=$(proc_ticks "$XVFB_PID")
    h1=$(($(proc_ticks "$TRAY_PID") + $(proc_ticks "$WM_PID"))) t1=$(date +%s%N)
    proc_alive "$pid" || { e2e_log "$name ended during the measurement"; return 1; }
    local mem rate
    mem=$(proc_memory "$pid")
    rate=$(sample_rate "$pid")
    e2e_stop_pid "$pid"
    awk -v n="$name" -v a="$asked" -v r="$rate" -v hz="$CLK_TCK" -v m="$mem" \
        -v da=$((a1 - a0)) -v dx=$((x1 - x0)) -v dh=$((h1 - h0)) -v ns=$((t1 - t0)) 'BEGIN {
        wall = ns / 1e9; split(m, mm, " ")
        printf "%s|%s|%.2f|%.3f|%.3f|%.3f|%d|%d|%d\n", n, a, r, 100 * da / hz / wall,
            100 * dx / hz / wall, 100 * dh / hz / wall, mm[1], mm[2], mm[3]
    }' | tee -a "$results" >&2
}

# print_table RESULTS START_QUORVANE_MS START_NAIVE_MS
print_table()
{
    awk -F'|' -v sq="$2" -v sn="$3" '
    function per(k) { return rate[k] > 0 ? (prog[k] + x[k]) * 10 / rate[k] : -1 }   # CPU ms per sample
    function verdict(ok) { return ok ? "met" : "MISSED" }
    {
        k = $1 "@" $2; keys[++n] = k
        name[k] = $1; asked[k] = $2; rate[k] = $3; prog[k] = $4; x[k] = $5; host[k] = $6
        rss[k] = $7; pss[k] = $8; anon[k] = $9
    }
    END {
        printf "%-16s %6s %8s %8s %7s %7s %8s %7s %7s %7s %8s\n", "program", "asked", "samples", "prog", "X",
            "sum", "ms/smpl", "tray+wm", "RSS", "PSS", "RssAnon"
        printf "%-16s %6s %8s %8s %7s %7s %8s %7s %7s %7s %8s\n", "", "ms", "per s", "%core", "%core",
            "%core", "prog+X", "%core", "MB", "MB", "MB"
        for (i = 1; i <= n; ++i) {
            k = keys[i]
            printf "%-16s %6s %8.2f %8.3f %7.3f %7.3f %8.3f %7.3f %7.1f %7.1f %8.2f\n", name[k], asked[k], rate[k],
                prog[k], x[k], prog[k] + x[k], per(k), host[k], rss[k] / 1024, pss[k] / 1024, anon[k] / 1024
        }
        printf "\nstart to tray icon shown (median of 7): quorvane %s ms, naive Qt %s ms\n\n", sq, sn
        print "goals (ratios; <= 1 is met unless said otherwise):"
        q5h = "quorvane hidden@500"; x5 = "xosview cpu@500"; x1 = "xosview cpu@100"
        q1s = "quorvane shown@100"; q50 = "quorvane shown@50"; n50 = "naive Qt shown@50"
        if ((q5h in prog) && (x5 in prog)) {
            r = (prog[q5h] + x[q5h]) / (prog[x5] + x[x5])
            printf "  500 ms hidden, prog+X vs xosview 500 ms:           %.2f  %s\n", r, verdict(r <= 1)
        }
        if ((q1s in prog) && (x1 in prog)) {
            r = per(q1s) / per(x1)
            printf "  100 ms shown, per sample vs xosview 100 ms:        %.2f  %s\n", r, verdict(r <= 1)
        }
        if ((q50 in prog) && (x1 in prog)) {
            r = per(q50) / per(x1)
            printf "  50 ms shown, per sample vs xosview 100 ms:         %.2f  %s\n", r, verdict(r <= 1)
            s = prog[q50] + x[q50]
            printf "  50 ms shown, prog+X %% of one core (< 1):           %.2f  %s\n", s, verdict(s < 1)
        }
        f1 = "floor raw xcb@100"; f50 = "floor raw xcb@50"
        if ((q1s in prog) && (f1 in prog) && per(f1) > 0)
            printf "  100 ms shown, per sample vs the raw-xcb floor:     %.2f  (xosview: %.2f)\n",
                per(q1s) / per(f1), (x1 in prog) ? per(x1) / per(f1) : -1
        if ((q50 in prog) && (f50 in prog) && per(f50) > 0)
            printf "  50 ms shown, per sample vs the raw-xcb floor:      %.2f\n", per(q50) / per(f50)
        if ((q50 in prog) && (n50 in prog)) {
            r = per(n50) / per(q50)
            printf "  50 ms shown, naive Qt per sample / quorvane (>= 3): %.2f  %s\n", r, verdict(r >= 3)
        }
        maxa = 0; maxr = 0; found = 0
        for (k in prog) if (name[k] ~ /^quorvane/) {
            found = 1
            if (anon[k] > maxa) maxa = anon[k]
            if (rss[k] > maxr) maxr = rss[k]
        }
        if (found) printf "  quorvane RssAnon max %.2f MB (< 5):                 %s\n", maxa / 1024, verdict(maxa < 5 * 1024)
        if (found) printf "  quorvane RSS max %.1f MB (< 30):                    %s\n", maxr / 1024, verdict(maxr < 30 * 1024)
        if (sq != "?" && sn != "?")
            printf "  start to icon, quorvane / naive Qt:                %.2f  %s\n", sq / sn, verdict(sq <= sn)
    }' "$1"
}
