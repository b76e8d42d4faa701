#!/usr/bin/env bash
# "&System Info" on the real machine: the box reports this machine's kernel release,
# processor count, memory and thread count; choosing it again while open opens no second
# box; once closed it works again.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: sysinfo.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer
e2e_start_app "$QUORVANE"
ICON=$(e2e_wait_output 15 e2e_tray_icon_window) || e2e_fail "no tray icon"

menu_open() { e2e_menu_window >/dev/null; }
menu_closed() { ! menu_open; }
choose_system_info()
{
    xdotool mousemove --window "$ICON" 11 11 click 3
    e2e_wait 5 menu_open || e2e_fail "tray menu did not open"
    xdotool key s
    e2e_wait 5 menu_closed || e2e_fail "tray menu did not close"
}
boxes() { xdotool search --onlyvisible --name '^Quorvane System Info$' 2>/dev/null; }

choose_system_info
BOX=$(e2e_wait_output 10 boxes) || e2e_fail "no System Info box"
[ "$(echo "$BOX" | wc -l)" = 1 ] || e2e_fail "more than one box: $BOX"
e2e_screenshot "$SHOTS/guard-sysinfo.png" "$BOX"

# The box copies its text (Ctrl+C), the way to read it from outside.
TEXT=$(e2e_box_text "$BOX" "Threads:  ") || e2e_fail "could not copy the box's text"
printf '%s\n' "$TEXT" >"$E2E_TMP/report.txt"
line() { grep -A9 '^Quorvane System Info$' "$E2E_TMP/report.txt" | sed -n "$(($1 + 2))p"; }

# The expected values, taken now from the machine itself.
if [[ $(uname -r) =~ ^([0-9]+)\.([0-9]+)(\.([0-9]+))? ]]; then
    release="Release ${BASH_REMATCH[1]}.${BASH_REMATCH[2]}   Build ${BASH_REMATCH[4]:-0}"
fi
cpus=$(getconf _NPROCESSORS_ONLN)
case $(uname -m) in x86_64) arch=x86-64 ;; aarch64) arch=ARM64 ;; *) arch="" ;; esac
processor="Processor:  $arch"
[ "$cpus" -gt 1 ] && processor="Processor:  $cpus $arch"
memtotal=$(awk '/^MemTotal:/{print $2}' /proc/meminfo)
memavail=$(awk '/^MemAvailable:/{print $2}' /proc/meminfo)
tasks=$(awk '{split($4, a, "/"); print a[2]}' /proc/loadavg)

[ "$(line 1)" = "$(uname -s)" ] || e2e_fail "system line '$(line 1)'"
[ "$(line 2)" = "$release" ] || e2e_fail "release line '$(line 2)', expected '$release'"
[ -z "$(line 3)" ] || e2e_fail "line 3 not empty"
[ "$(line 4)" = "$processor" ] || e2e_fail "processor line '$(line 4)', expected '$processor'"
[ "$(line 5)" = "Physical Memory:  $memtotal Kb" ] || e2e_fail "'$(line 5)', MemTotal $memtotal"
avail=$(line 6 | sed -n 's/^Available Memory:  \([0-9]*\) Kb$/\1/p')
[ -n "$avail" ] || e2e_fail "available line '$(line 6)'"
# MemAvailable moves a little between the report and this read: within 5 %.
[ $(( (avail - memavail) * 100 / memavail )) -le 5 ] && [ $(( (memavail - avail) * 100 / memavail )) -le 5 ] ||
    e2e_fail "available $avail Kb, /proc/meminfo says $memavail"
[ -z "$(line 7)" ] || e2e_fail "line 7 not empty"
threads=$(line 8 | sed -n 's/^Threads:  \([0-9]*\)$/\1/p')
[ -n "$threads" ] || e2e_fail "thread line '$(line 8)'"
diff=$((threads > tasks ? threads - tasks : tasks - threads))
[ "$diff" -le $((tasks / 5 + 20)) ] || e2e_fail "threads $threads, /proc/loadavg says $tasks"
e2e_log "report: $(tr '\n' '|' <"$E2E_TMP/report.txt")"

# Chosen again while the box is open: no second box.
choose_system_info
sleep 1
[ "$(boxes | wc -l)" = 1 ] || e2e_fail "a second System Info box opened"
kill -0 "$APP_PID" || e2e_fail "program ended"

# Closed with OK, the item works again.
xdotool windowactivate --sync "$BOX" >/dev/null 2>&1
xdotool key Return
e2e_wait 5 sh -c '[ -z "$(xdotool search --onlyvisible --name "^Quorvane System Info$")" ]' ||
    e2e_fail "box did not close"
choose_system_info
BOX=$(e2e_wait_output 10 boxes) || e2e_fail "no box the second time"
xdotool windowactivate --sync "$BOX" >/dev/null 2>&1
xdotool key Return
e2e_log "System Info: report matches this machine; a second choice while open did nothing"
exit 0
