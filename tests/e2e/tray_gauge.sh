#!/usr/bin/env bash
# The gauge on an XEmbed tray (trayer) follows the load at every tick, pixel for pixel: a fed
# load (the program's own /proc/stat, a random load every half second) changes the picture
# at nearly every tick, and each picture of the icon taken while the statistics window's
# caption stayed the same is the gauge of the caption's load. Then, with the load held, the
# icon is covered and uncovered: the tray icon's window, repainted by Qt, still shows the
# last picture. No window manager: windows stay where they are put.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../bench/measure.sh"
QUORVANE=${1:?usage: tray_gauge.sh QUORVANE_BINARY}

[ "$(id -u)" = 0 ] || { echo "tray_gauge.sh: a fed load needs root; skipped"; exit 77; }
e2e_init
e2e_xvfb
e2e_tray trayer
printf '[Settings]\nFrequency=3\nStartStats=1\n' | e2e_write_ini
bench_fed_load 500 random
FEEDER=${E2E_PIDS[-1]}
e2e_start_app "$FED_RUN" "$QUORVANE"
ICON=$(e2e_wait_output 15 e2e_tray_icon_window) || e2e_fail "no icon in the tray"

# The load in the statistics window's caption ("[Ns]  -  CPU Usage: N %").
caption_load()
{
    xwininfo -root -tree 2>/dev/null |
        sed -n 's/.*"\[[0-9]*s\]  -  CPU Usage: \([0-9]\{1,3\}\) %".*/\1/p' | head -n1 | grep .
}
icon_level() { e2e_xembed_gauge "$ICON"; }
e2e_wait 15 caption_load || e2e_fail "no statistics window with the load in its caption"

declare -A seen=()
matched=0
for _ in $(seq 80); do
    a=$(caption_load) || e2e_fail "the caption lost the load"
    shown=$(icon_level)
    b=$(caption_load) || e2e_fail "the caption lost the load"
    # A tick came between: the picture may be of either load.
    [ "$a" = "$b" ] || continue
    want=$(e2e_level_of "$a")
    if [ "$shown" != "$want" ]; then
        cp "$E2E_TMP/icon.png" "$SHOTS/tray-gauge-wrong.png"
        e2e_fail "after $matched pictures that matched: the caption says $a %, the icon shows $shown, not $want"
    fi
    seen[$want]=1
    matched=$((matched + 1))
    [ "$matched" -ge 16 ] && [ "${#seen[@]}" -ge 6 ] && break
    sleep 0.2
done
[ "${#seen[@]}" -ge 6 ] || e2e_fail "only ${#seen[@]} levels seen in $matched pictures: ${!seen[*]}"
e2e_log "$matched pictures, each the gauge of the caption's load; levels ${!seen[*]}"

# Held: every tick from now on reads the same counters and changes nothing.
e2e_stop_pid "$FEEDER"
sleep 1.2
a=$(caption_load) && want=$(e2e_level_of "$a")
[ "$(icon_level)" = "$want" ] || e2e_fail "held at $a %: the icon shows $(icon_level), not $want"
# Another window over the icon, then gone: the server asks for the icon's pixels again.
read -r x y < <(xwininfo -id "$ICON" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')
xmessage -geometry "60x40+$((x - 20))+$((y > 10 ? y - 10 : 0))" "cover" >/dev/null 2>&1 &
COVER=$!
E2E_PIDS+=($COVER)
e2e_wait 10 sh -c 'xwininfo -root -tree | grep -q "\"xmessage\""' || e2e_fail "the covering window did not show"
e2e_screenshot "$E2E_TMP/covered.png" root
e2e_stop_pid "$COVER"
is_want() { [ "$(icon_level)" = "$want" ]; }
e2e_wait 5 is_want || {
    cp "$E2E_TMP/icon.png" "$SHOTS/tray-gauge-uncovered.png"
    e2e_fail "uncovered at $a %: the icon shows $(icon_level), not $want"
}
[ "$(caption_load)" = "$a" ] || e2e_fail "the load moved while held"
e2e_log "covered and uncovered at $a %: the icon shows $want"
