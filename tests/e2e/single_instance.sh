#!/usr/bin/env bash
# One running copy per program file name: a second start ends at once with exit code 0 and
# leaves one tray entry; of two simultaneous starts one runs; a killed copy frees the name;
# copies under other names run side by side; a copy named QUORVANE.EXE finds the running
# one's windows by title and renames one of them.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: single_instance.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer

BIN="$E2E_TMP/bin"
mkdir -p "$BIN"

# Tray entries of programs whose file is called NAME: visible embedded windows with that
# WM_CLASS instance, not top-level, not managed. Prints one "window pid" line each.
tray_entries()
{
    local name=$1 w
    for w in $(xwininfo -root -tree 2>/dev/null |
        awk -v n="(\"$name\" " 'index($0, n) && /^      *0x/ {print $1}'); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'WM_STATE(WM_STATE)' && continue
        echo "$w $(e2e_window_pid "$w")"
    done
}
tray_count() { tray_entries "$1" | wc -l; }
one_entry_of() { [ "$(tray_entries "$1" | awk '{print $2}' | sort -u)" = "$2" ] && [ "$(tray_count "$1")" = 1 ]; }

# Waits up to TIMEOUT s for PID (a child of this shell) to end; its exit code goes to the
# variable named last. (In a command substitution the wait would run in a subshell, which
# cannot collect the exit code of this shell's child.)
wait_exit()
{
    local timeout=$1 pid=$2 deadline=$((SECONDS + $1))
    while running "$pid"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
    wait "$pid"
    printf -v "$3" '%s' "$?"
}

running() { kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" != Z ]; }

# Starts a copy in the background (a child of this shell, so its exit code can be had);
# its PID goes to the variable named first.
launch()
{
    "$2" >>"$E2E_TMP/app.log" 2>&1 &
    E2E_PIDS+=($!)
    printf -v "$1" '%s' "$!"
}

# A second start of the same file ends with exit code 0 within 2 s, leaving one entry.
cp "$QUORVANE" "$BIN/quorvane"
launch FIRST "$BIN/quorvane"
e2e_wait 15 one_entry_of quorvane "$FIRST" || e2e_fail "first instance shows no tray entry"
start=$(date +%s%N)
launch SECOND "$BIN/quorvane"
wait_exit 2 "$SECOND" code || e2e_fail "second instance still runs after 2 s"
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$code" = 0 ] || e2e_fail "second instance exit code $code"
running "$FIRST" || e2e_fail "first instance ended"
e2e_wait 5 one_entry_of quorvane "$FIRST" ||
    e2e_fail "not exactly the first instance's tray entry: $(tray_entries quorvane)"
e2e_log "second start: exit 0 after $ms ms, one tray entry"

# The kernel frees the name when the holder is killed outright.
kill -KILL "$FIRST"
wait "$FIRST" 2>/dev/null
launch AFTER "$BIN/quorvane"
e2e_wait 15 one_entry_of quorvane "$AFTER" || e2e_fail "start after SIGKILL shows no tray entry"
sleep 1
running "$AFTER" || e2e_fail "start after SIGKILL ended"
e2e_log "after SIGKILL the next start runs"
e2e_stop_pid "$AFTER"

# Two starts at the same moment: exactly one keeps running, the other ends with 0.
launch A "$BIN/quorvane"
launch B "$BIN/quorvane"
e2e_wait 10 sh -c "! kill -0 $A 2>/dev/null || ! kill -0 $B 2>/dev/null || \
    ps -o stat= -p $A,$B | grep -q Z" || e2e_fail "neither of two simultaneous starts ended"
if running "$A"; then WINNER=$A LOSER=$B; else WINNER=$B LOSER=$A; fi
wait_exit 5 "$LOSER" code || e2e_fail "loser did not end"
[ "$code" = 0 ] || e2e_fail "the ended one of two simultaneous starts gave exit code $code"
sleep 1
running "$WINNER" || e2e_fail "both simultaneous starts ended"
e2e_wait 5 one_entry_of quorvane "$WINNER" || e2e_fail "simultaneous starts: $(tray_entries quorvane)"
e2e_log "two simultaneous starts: one runs"

# Other file names, also one differing only in letter case, are other programs.
cp "$QUORVANE" "$BIN/quorvane-copy"
cp "$QUORVANE" "$BIN/Quorvane"
launch C "$BIN/quorvane-copy"
launch D "$BIN/Quorvane"
e2e_wait 15 one_entry_of quorvane-copy "$C" || e2e_fail "copy under another name shows no entry"
e2e_wait 15 one_entry_of Quorvane "$D" || e2e_fail "copy named Quorvane shows no entry"
running "$WINNER" && running "$C" && running "$D" || e2e_fail "copies did not run side by side"
e2e_log "copies under other names run side by side"
e2e_stop_pid "$C"
e2e_stop_pid "$D"
e2e_stop_pid "$WINNER"

# A file named QUORVANE.EXE has a title to search for: the running copy's hidden windows
# are titled "Quorvane", and the second start renames one of them.
cp "$QUORVANE" "$BIN/QUORVANE.EXE"
launch EXE "$BIN/QUORVANE.EXE"
e2e_wait 15 one_entry_of QUORVANE.EXE "$EXE" || e2e_fail "QUORVANE.EXE shows no tray entry"
windows_titled()
{
    local title=$1 w
    for w in $(xwininfo -root -tree 2>/dev/null |
        awk -v t="\"$title\":" 'index($0, t) {print $1}'); do
        [ "$(e2e_window_pid "$w")" = "$EXE" ] || continue
        [ "$(e2e_window_title "$w")" = "$title" ] && echo "$w"
    done
    return 0
}
two_titled() { [ "$(windows_titled Quorvane | wc -l)" -ge 2 ]; }
e2e_wait 10 two_titled ||
    e2e_fail "no application window and main form titled Quorvane: $(windows_titled Quorvane)"
before=$(windows_titled Quorvane | wc -l)
launch SECOND "$BIN/QUORVANE.EXE"
wait_exit 2 "$SECOND" code || e2e_fail "second QUORVANE.EXE still runs after 2 s"
[ "$code" = 0 ] || e2e_fail "second QUORVANE.EXE exit code $code"
renamed=$(windows_titled "something else")
[ "$(echo "$renamed" | grep -c .)" = 1 ] || e2e_fail "renamed windows of the first copy: '$renamed'"
# Both name properties changed, and the window is still one of the hidden ones.
xprop -id "$renamed" WM_NAME | grep -q '"something else"' || e2e_fail "WM_NAME not renamed"
xprop -id "$renamed" _NET_WM_NAME | grep -q '"something else"' || e2e_fail "_NET_WM_NAME not renamed"
xwininfo -id "$renamed" | grep -q 'Map State: IsUnMapped' || e2e_fail "renamed window is mapped"
[ "$(windows_titled Quorvane | wc -l)" = $((before - 1)) ] || e2e_fail "other titles changed"
running "$EXE" || e2e_fail "first QUORVANE.EXE ended"
e2e_wait 5 one_entry_of QUORVANE.EXE "$EXE" || e2e_fail "QUORVANE.EXE: $(tray_entries QUORVANE.EXE)"
e2e_log "QUORVANE.EXE: window $renamed of the first copy renamed, second ended with 0"
exit 0
