#!/usr/bin/env bash
# End-to-end harness, sourced by the e2e test scripts. It starts and stops everything it
# needs (Xvfb, a window manager, a tray host, the program), isolates the settings and
# runtime directories, bounds every wait in time, and ends only what it started.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init            # temp root, XDG dirs, cleanup trap, overall time limit
#   e2e_xvfb            # DISPLAY
#   e2e_wm              # openbox
#   e2e_tray trayer     # XEmbed tray host (trayer or tint2)
#   e2e_start_app "$QUORVANE"
#   e2e_wait 10 e2e_tray_icon_window

set -uo pipefail
# Debian's interpreter when present: a version manager's shim on PATH costs a third of a
# second per call, which is longer than a tick.
E2E_PYTHON=python3
[ -x /usr/bin/python3 ] && E2E_PYTHON=/usr/bin/python3

# Where tests leave their screenshots for a person to look at: $E2E_SHOTS, or a folder in
# the temporary directory (never a path of one machine).
SHOTS=${E2E_SHOTS:-${TMPDIR:-/tmp}/quorvane-shots}

# This folder: the helper programs beside the scripts (gauge.py).
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

E2E_PIDS=()
E2E_TMP=""
E2E_LIMIT=${E2E_LIMIT:-240}

e2e_log() { printf '[e2e %s] %s\n' "$(date +%T)" "$*" >&2; }

e2e_fail()
{
    e2e_log "FAIL: $*"
    if [ -n "${E2E_TMP}" ] && [ -d "${E2E_TMP}" ]; then
        for f in "${E2E_TMP}"/*.log; do
            [ -s "$f" ] && { echo "---- $f"; tail -n 30 "$f"; } >&2
        done
    fi
    exit 1
}

# Kills one PID we started: TERM, then KILL after 5 s; reaps it when it is our child.
e2e_stop_pid()
{
    local pid=$1 i
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    for i in $(seq 50); do
        if ! kill -0 "$pid" 2>/dev/null; then break; fi
        # A zombie answers kill -0: check its state.
        [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ] && break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

# Reports of a sanitizer build (scripts/test.sh with QUORVANE_SANITIZE=ON) in the logs of
# the programs a test ran.
e2e_sanitizer_reports()
{
    [ -n "${E2E_TMP}" ] && [ -d "${E2E_TMP}" ] || return 1
    grep -lE '==[0-9]+==ERROR: [A-Za-z]+Sanitizer|: runtime error: ' "${E2E_TMP}"/*.log 2>/dev/null
}

e2e_cleanup()
{
    local i f status=0
    # Only the test's own shell: a subshell (the watchdog, stopped here) can inherit this
    # trap, and would remove the logs while this shell still reads them.
    [ "$BASHPID" = "$$" ] || return 0
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        e2e_stop_pid "${E2E_PIDS[$i]}"
    done
    E2E_PIDS=()
    # A finding fails the test even where the script no longer watched that program.
    for f in $(e2e_sanitizer_reports); do
        { echo "---- sanitizer report in $f"; cat "$f"; } >&2
        status=1
    done
    if [ -n "${E2E_TMP}" ] && [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "${E2E_TMP}"
    fi
    return $status
}

e2e_init()
{
    E2E_TMP=$(mktemp -d /tmp/quorvane-e2e.XXXXXX)
    mkdir -p "$E2E_TMP/runtime" "$E2E_TMP/config" "$E2E_TMP/home"
    chmod 700 "$E2E_TMP/runtime"
    # Screenshots taken along the way land here; without the folder they were lost unseen.
    mkdir -p "$SHOTS"
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    export XDG_CONFIG_HOME="$E2E_TMP/config"
    # A bus autolaunched for a test without one is recorded under HOME, keyed by display
    # number: with the real HOME, a later test on a reused display number would meet it.
    export HOME="$E2E_TMP/home"
    # No session bus until the test starts its own (e2e_session_bus): none autolaunched.
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    export QT_ACCESSIBILITY=0
    export NO_AT_BRIDGE=1
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    trap 'e2e_cleanup || exit 1' EXIT
    trap 'e2e_fail "interrupted"' INT TERM
    # Overall limit: a watchdog ends this script if it runs too long.
    local self=$$
    # Its output goes nowhere, so no leftover sleep keeps ctest's pipe open.
    ( sleep "$E2E_LIMIT"; kill -TERM "$self" ) >/dev/null 2>&1 &
    E2E_PIDS+=($!)
}

# Polls CMD every 0.1 s until it succeeds or TIMEOUT seconds pass.
e2e_wait()
{
    local timeout=$1
    shift
    local deadline=$((SECONDS + timeout))
    while true; do
        if "$@" >/dev/null 2>&1; then return 0; fi
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# Like e2e_wait, but prints what CMD printed when it succeeded with non-empty output.
e2e_wait_output()
{
    local timeout=$1
    shift
    local deadline=$((SECONDS + timeout)) out
    while true; do
        out=$("$@" 2>/dev/null) && [ -n "$out" ] && { printf '%s\n' "$out"; return 0; }
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# Whether the process PID has ended; a zombie counts (it only waits to be collected).
e2e_ended() { ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" 2>/dev/null | cut -c1)" = Z ]; }

# Waits up to TIMEOUT s for the program PID to end (else fails with MESSAGE) and sets
# E2E_CODE to its exit code. Call it in the test's own shell, never inside $(...): only the
# shell that started the program can collect its exit code.
e2e_wait_exit()
{
    local pid=$1 timeout=$2 message=${3:-"the program did not end"}
    e2e_wait "$timeout" e2e_ended "$pid" || e2e_fail "$message"
    wait "$pid"
    E2E_CODE=$?
}

# Copies the text of the focused message box (Ctrl+C) and prints it once it contains the
# fixed string TEXT.
e2e_copy_box_text()
{
    xdotool key --clearmodifiers ctrl+c
    xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | grep -qF -- "$1" &&
        xclip -o -selection clipboard -t UTF8_STRING
}

# The text of message box BOX, read the way a user would copy it (Ctrl+C), once it contains
# the fixed string TEXT; waits up to TIMEOUT s (10). Fails the call when it never does.
e2e_box_text()
{
    local box=$1 text=$2 timeout=${3:-10}
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    e2e_wait_output "$timeout" e2e_copy_box_text "$text"
}

# Starts Xvfb and sets DISPLAY; E2E_XVFB_PID is the server's PID (its memory can be read).
# With "resets" as the second argument the server resets when its last client leaves, as
# in a bare xinit or xvfb-run session, and no client is made here: xdpyinfo's leaving would
# start a reset.
e2e_xvfb()
{
    local screen=${1:-1024x768x24} resets=${2:-}
    local fdfile="$E2E_TMP/display" noreset=-noreset
    [ "$resets" = resets ] && noreset=
    # Gone first: a server started before in this test left its number there.
    rm -f "$fdfile"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp $noreset 3>"$fdfile" \
        >>"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    E2E_PIDS+=($!)
    # The number is written once the server takes connections.
    e2e_wait 20 test -s "$fdfile" || e2e_fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$fdfile")"
    [ -n "$noreset" ] && { e2e_wait 20 xdpyinfo || e2e_fail "display $DISPLAY not answering"; }
    e2e_log "Xvfb on $DISPLAY ($screen${resets:+, resets when its last client leaves})"
}

e2e_wm()
{
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        e2e_fail "openbox did not start"
}

# A tray host: trayer (XEmbed, no window manager needed) or tint2 (XEmbed tray and a task
# list; needs the window manager).
e2e_tray()
{
    local host=${1:-trayer}
    case "$host" in
    trayer)
        trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel \
            --height 22 --SetDockType true --transparent false --tint 0x808080 \
            >"$E2E_TMP/trayer.log" 2>&1 &
        ;;
    tint2)
        mkdir -p "$E2E_TMP/tint2"
        cat >"$E2E_TMP/tint2/tint2rc" <<'RC'
panel_items = TS
panel_position = bottom center horizontal
panel_size = 100% 30
panel_background_id = 0
wm_menu = 0
taskbar_mode = single_desktop
task_text = 1
task_icon = 1
task_maximum_size = 200 30
systray_padding = 2 2 4
systray_icon_size = 22
RC
        tint2 -c "$E2E_TMP/tint2/tint2rc" >"$E2E_TMP/tint2.log" 2>&1 &
        ;;
    *) e2e_fail "unknown tray host $host" ;;
    esac
    E2E_PIDS+=($!)
    # The tray owns the selection _NET_SYSTEM_TRAY_S0 once it is ready.
    e2e_wait 20 e2e_tray_ready || e2e_fail "$host did not take the tray selection"
    e2e_log "tray host $host ready"
}

# True when some client owns the system tray selection of screen 0.
e2e_tray_ready()
{
    "$E2E_PYTHON" - <<'PY' 2>/dev/null
import ctypes, ctypes.util, os, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
atom = x.XInternAtom(d, b"_NET_SYSTEM_TRAY_S0", 0)
sys.exit(0 if x.XGetSelectionOwner(d, atom) else 1)
PY
}

# Starts the program (extra args after the binary are passed on); sets APP_PID.
e2e_start_app()
{
    local bin=$1
    shift
    # Appended: what an earlier run of the program in this test printed stays to be read.
    "$bin" "$@" >>"$E2E_TMP/app.log" 2>&1 &
    APP_PID=$!
    E2E_PIDS+=($APP_PID)
    e2e_log "started $(basename "$bin") pid $APP_PID"
}

# The settings file the program uses in this run.
e2e_ini() { echo "$XDG_CONFIG_HOME/quorvane/QUORVANE.INI"; }

# Writes the settings file from stdin.
e2e_write_ini()
{
    mkdir -p "$XDG_CONFIG_HOME/quorvane"
    cat >"$(e2e_ini)"
}

# Top-level windows (children of the root) and their children, as hex ids.
e2e_all_windows()
{
    xwininfo -root -tree 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'
}

# Right-click on the program's XEmbed tray icon, then the menu item with access letter $1.
e2e_tray_menu()
{
    local icon
    icon=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
    xdotool mousemove --window "$icon" 11 11 click 3
    e2e_wait 10 e2e_menu_window || {
        # Where the click went, for a failure seen once and not again.
        e2e_screenshot "$SHOTS/tray-menu-failed.png" root
        e2e_log "icon $icon: $(xwininfo -id "$icon" 2>&1 | awk '/Absolute|Width|Height|Map State/' | tr -s ' \n' ' ')"
        e2e_log "pointer: $(xdotool getmouselocation 2>&1)"
        e2e_fail "the tray menu did not open"
    }
    xdotool key "$1"
}

# A double-click of the first button at X, Y. Sent as one batch: the X server stamps both
# clicks with about the same time. xdotool sleeps between them, and on a loaded machine that
# sleep can outlast a desktop's double-click time, turning the gesture into two clicks.
e2e_double_click()
{
    "$E2E_PYTHON" - "$1" "$2" <<'PY'
import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
t = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
t.XTestFakeMotionEvent(d, -1, int(sys.argv[1]), int(sys.argv[2]), 0)
for press in (1, 0, 1, 0):
    t.XTestFakeButtonEvent(d, 1, press, 0)
x.XSync(d, 0)
PY
}

# Whether the window has the input focus / is gone from the screen (unmapped or destroyed).
e2e_is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$(($1))" ]; }
e2e_window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# "&Properties" from the tray menu; sets DLG to the dialog once it has the focus.
e2e_open_properties()
{
    e2e_tray_menu p
    DLG=$(e2e_wait_output 10 e2e_window_titled "Quorvane Properties") ||
        e2e_fail "the Properties dialog did not open"
    xdotool windowactivate --sync "$DLG" >/dev/null 2>&1
    e2e_wait 5 e2e_is_active "$DLG" || e2e_fail "the Properties dialog did not get the focus"
}

# A visible managed window of the program (APP_PID) with exactly this title.
e2e_window_titled()
{
    local w
    for w in $(e2e_app_windows); do
        [ "$(e2e_window_title "$w")" = "$1" ] && { echo "$w"; return 0; }
    done
    return 1
}

# Whether any window's title (hidden windows included) contains the text. The tree is read
# whole first: with pipefail, grep -q quitting early would fail the pipe through SIGPIPE.
e2e_tree_has()
{
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null) || return 1
    grep -qF -- "$1" <<<"$tree"
}

e2e_window_pid() { xprop -id "$1" _NET_WM_PID 2>/dev/null | awk -F' = ' '/= /{print $2}'; }

# The XEmbed tray icon window of APP_PID (or PID given): a visible window whose WM_CLASS
# instance is the program's name, whose parent is not the root and not a window of the
# program (the statistics window's panel and chart have windows of their own), and that
# has no WM_STATE.
e2e_tray_icon_window()
{
    local pid=${1:-$APP_PID} name=${2:-quorvane} w parent
    for w in $(xwininfo -root -tree 2>/dev/null |
        awk -v n="\"$name\"" 'index($0, n) && /^      +0x/ {print $1}'); do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'WM_STATE(WM_STATE)' && continue
        [ "$(e2e_window_pid "$w")" = "$pid" ] || continue
        parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/ {print $4}')
        [ -n "$parent" ] && [ "$(e2e_window_pid "$parent")" = "$pid" ] && continue
        echo "$w"
        return 0
    done
    return 1
}

# Whether a window carries the program's icon (_NET_WM_ICON, its 16 x 16 picture among them);
# e2e_no_window_icon: whether it carries none.
e2e_has_program_icon() { xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (16 x 16)'; }
e2e_no_window_icon() { xprop -id "$1" _NET_WM_ICON 2>/dev/null | grep -q 'not found'; }

# Visible top-level client windows of a PID (those the window manager manages).
e2e_app_windows()
{
    local pid=${1:-$APP_PID} w
    for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        [ "$(e2e_window_pid "$w")" = "$pid" ] && echo "$w"
    done
}

# A window's title (_NET_WM_NAME, else WM_NAME).
e2e_window_title()
{
    local t
    t=$(xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
    [ -z "$t" ] && t=$(xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p')
    printf '%s\n' "$t"
}

# Screenshot of the whole screen, or of one window.
e2e_screenshot()
{
    local file=$1 win=${2:-root}
    import -window "$win" "$file" 2>/dev/null
}

# The gauge an XEmbed icon window WINDOW shows, pixel for pixel, e.g. LEVEL070 ("none" and
# a failure when it shows none); its picture is left in $E2E_TMP/icon.png.
e2e_xembed_gauge()
{
    e2e_screenshot "$E2E_TMP/icon.png" "$1" && "$E2E_PYTHON" "$E2E_DIR/gauge.py" png "$E2E_TMP/icon.png"
}

# Busy loops on every core, for load tests; stopped with e2e_unload.
E2E_LOAD_PIDS=()
e2e_load()
{
    local i
    for i in $(seq "$(nproc)"); do
        ( while :; do :; done ) &
        E2E_LOAD_PIDS+=($!)
        E2E_PIDS+=($!)
    done
}

e2e_unload()
{
    local p
    for p in "${E2E_LOAD_PIDS[@]}"; do kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    E2E_LOAD_PIDS=()
}

# A private session bus; exports DBUS_SESSION_BUS_ADDRESS and sets BUS_PID. ADDRESS (a
# unix:path= one) gives a bus that can be started again where it was.
e2e_session_bus()
{
    local addr="$E2E_TMP/bus-address" listen=()
    [ -n "${1:-}" ] && listen=(--address="$1")
    rm -f "$addr"
    "${E2E_AS_USER[@]}" dbus-daemon --session "${listen[@]}" --nofork --nopidfile \
        --print-address=3 3>"$addr" >>"$E2E_TMP/dbus.log" 2>&1 &
    BUS_PID=$!
    E2E_PIDS+=($BUS_PID)
    e2e_wait 20 test -s "$addr" || e2e_fail "dbus-daemon did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$addr")
    export DBUS_SESSION_BUS_ADDRESS
}
# A private bus standing in for the system bus, which full desktops will not start without
# (this machine has none); exports DBUS_SYSTEM_BUS_ADDRESS.
e2e_system_bus()
{
    local path="$E2E_TMP/system-bus"
    dbus-daemon --session --address="unix:path=$path" --nofork --nopidfile \
        >>"$E2E_TMP/system-bus.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_wait 20 test -S "$path" || e2e_fail "the system bus stand-in did not start"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$path"
}

# The words that OCR reads in the part WxH+X+Y of the picture FILE, one a line as
# "X Y WORD" with X, Y the word's centre on the screen. The part is read grey and
# magnified ZOOM times (4).
e2e_ocr_words()
{
    local file=$1 geometry=$2 zoom=${3:-4} x0 y0
    x0=$(sed -E 's/^[0-9]+x[0-9]+\+([0-9]+)\+[0-9]+$/\1/' <<<"$geometry")
    y0=$(sed -E 's/^[0-9]+x[0-9]+\+[0-9]+\+([0-9]+)$/\1/' <<<"$geometry")
    convert "$file" -crop "$geometry" +repage -colorspace Gray -resize "$((zoom * 100))%" \
        "$E2E_TMP/ocr-part.png" || return 1
    tesseract "$E2E_TMP/ocr-part.png" - tsv 2>/dev/null |
        awk -F'\t' -v x0="$x0" -v y0="$y0" -v z="$zoom" \
            'NR > 1 && $1 == 5 && $12 ~ /[^ ]/ {
                 printf "%d %d %s\n", x0 + ($7 + $9 / 2) / z, y0 + ($8 + $10 / 2) / z, $12 }'
}

# As root, the session's programs run as nobody (sway refuses root): the test's folders are
# handed to nobody and E2E_AS_USER is the prefix that runs a command as nobody. Otherwise
# E2E_AS_USER stays empty. After e2e_init.
E2E_AS_USER=()
e2e_as_nobody_when_root()
{
    [ "$(id -u)" -eq 0 ] || return 0
    E2E_AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$E2E_TMP"
    chown -R 65534:65534 "$E2E_TMP/runtime" "$E2E_TMP/config" "$E2E_TMP/home"
}
e2e_busctl() { "${E2E_AS_USER[@]}" busctl --user --json=short "$@"; }

# A panel's own StatusNotifierWatcher: a property, whether a host is registered, and the bus
# name of the item that APP_PID registered with it.
e2e_watcher_property()
{
    e2e_busctl get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher "$1"
}
e2e_watcher_host_ready()
{
    [ "$(e2e_watcher_property IsStatusNotifierHostRegistered | jq -r .data)" = true ]
}
e2e_watcher_item()
{
    local entry name pid
    for entry in $(e2e_watcher_property RegisteredStatusNotifierItems | jq -r '.data[]'); do
        # "NAME/PATH", or "NAME@/PATH" (GNOME Shell's AppIndicator extension).
        name=${entry%%/*}
        name=${name%@}
        pid=$(e2e_busctl call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
            GetConnectionUnixProcessID s "$name" | jq -r '.data[0]')
        [ "$pid" = "$APP_PID" ] && { echo "$name"; return 0; }
    done
    return 1
}

# Whether the watcher no longer lists the item of the bus name NAME (GNOME's lists items
# as NAME@/PATH, others as NAME/PATH).
e2e_watcher_item_gone()
{
    local items
    items=$(e2e_watcher_property RegisteredStatusNotifierItems | jq -r '.data[]') || return 1
    ! grep -qE "^$1@?/" <<<"$items"
}

# Starts the stand-in watcher BIN (SniWatcher.cpp; more args are passed on); sets WATCHER_PID.
# Its commands go through a pipe of its own (e2e_sni_watcher_say), so that a line one watcher
# left unread never reaches the next.
E2E_WATCHERS=0
e2e_sni_watcher()
{
    local bin=$1
    shift
    [ "$DBUS_SESSION_BUS_ADDRESS" != disabled: ] || e2e_session_bus
    E2E_WATCHERS=$((E2E_WATCHERS + 1))
    WATCHER_IN="$E2E_TMP/watcher-$E2E_WATCHERS.in"
    mkfifo "$WATCHER_IN"
    # Opened for reading and writing by the watcher itself: no wait for a writer, no end of
    # input when a writer is done.
    "$bin" "$@" <>"$WATCHER_IN" >"$E2E_TMP/watcher.log" 2>&1 &
    WATCHER_PID=$!
    E2E_PIDS+=($WATCHER_PID)
    e2e_wait 20 grep -q '^ready' "$E2E_TMP/watcher.log" || e2e_fail "SNI watcher did not start"
    e2e_log "SNI watcher on $DBUS_SESSION_BUS_ADDRESS"
}

# A command line for the watcher started last ("host gone", "host back").
e2e_sni_watcher_say()
{
    timeout 5 bash -c 'echo "$1" >"$2"' _ "$1" "$WATCHER_IN" || e2e_fail "the watcher does not read"
}

# The bus name of the StatusNotifierItem that APP_PID (or PID) registered, while registered.
e2e_sni_item()
{
    local pid=${1:-$APP_PID} id
    id=$(awk -v p="$pid" '$1 == "registered" && $4 == p {print $2}' "$E2E_TMP/watcher.log" | tail -n1)
    [ -n "$id" ] || return 1
    grep -qx "unregistered $id" "$E2E_TMP/watcher.log" && return 1
    echo "${id%%/*}"
}

# A property of a StatusNotifierItem as busctl's short JSON.
e2e_sni_property()
{
    e2e_busctl get-property "$1" /StatusNotifierItem org.kde.StatusNotifierItem "$2"
}
# The icon theme of the item on the bus as ITEM, once it is written: the item announces it
# a moment after it registers (its pixmaps are there meanwhile).
e2e_sni_theme()
{
    local theme
    theme=$(e2e_sni_property "$ITEM" IconThemePath | jq -r '.data') && [ -n "$theme" ] &&
        echo "$theme"
}
# The load in the tooltip of the item on the bus as ITEM ("CPU Usage: N %"): N.
e2e_sni_tooltip_load()
{
    e2e_sni_property "$ITEM" ToolTip | jq -r '.data[2]' |
        sed -n 's/^CPU Usage: \([0-9]\{1,3\}\) %$/\1/p' | grep .
}
# The gauge picture that the tick shows for a load: nearest ten, ties to even.
e2e_level_of()
{
    local t=$(($1 / 10)) r=$(($1 % 10))
    if [ $r -gt 5 ] || { [ $r -eq 5 ] && [ $((t % 2)) -eq 1 ]; }; then t=$((t + 1)); fi
    printf 'LEVEL%03d' $((t * 10))
}

# The top 1024 x 28 of the X screen, where the panels of these tests sit, as the picture FILE.
e2e_panel_shot() { import -window root -crop 1024x28+0+0 +repage "$1" 2>/dev/null; }

# The icon a tray host draws for the item ITEM, when it is the gauge of the tooltip's load
# pixel for pixel: "LOAD LEVEL X Y" (X, Y its centre). SHOT FILE is the command that takes
# the host's picture; gauge.py looks in it for a SIZE px gauge on the host's colour. The load
# is read before and after the picture and must not differ, since the host redraws on a
# change. WANT: a pattern the level must match.
e2e_drawn_gauge()
{
    local shot=$1 file=$2 size=$3 want=${4:-.} a b icon name level
    a=$(e2e_sni_tooltip_load) && "$shot" "$file" && b=$(e2e_sni_tooltip_load) || return 1
    [ "$a" = "$b" ] || return 1
    icon=$("$E2E_PYTHON" "$E2E_DIR/gauge.py" panel "$file" "$size" "$E2E_GAUGE_SCALE" "$E2E_GAUGE_TOLERANCE") || return 1
    read -r name _ <<<"$icon"
    level=$(e2e_level_of "$a")
    [ "$name" = "$E2E_GAUGE_LETTER${level#L}" ] && grep -qE "$want" <<<"$name" && echo "$a $icon"
}
# The host's scale: the gauge is drawn with each pixel a block of this many pixels square.
# The tolerance: how far the rest of the icon's box may stray from the panel's background
# per channel (a dithered one); none on the gauge.
E2E_GAUGE_SCALE=1
E2E_GAUGE_TOLERANCE=0
# The first letter of the gauge's name: its style (L green, R blue, S traffic light).
E2E_GAUGE_LETTER=L
# Waits up to 30 s for e2e_drawn_gauge SHOT FILE SIZE [WANT] and sets E2E_GAUGE to what it
# printed. Else keeps the last picture as $SHOTS/NAME.png and fails, naming HOST and what
# gauge.py found instead. Call it in the test's own shell, never inside $(...).
e2e_check_drawn_gauge()
{
    local host=$1 name=$2 shot=$3 file=$4 size=$5 want=${6:-.}
    if ! E2E_GAUGE=$(e2e_wait_output 30 e2e_drawn_gauge "$shot" "$file" "$size" "$want"); then
        "$shot" "$file"
        cp "$file" "$SHOTS/$name.png" 2>/dev/null
        e2e_fail "$host does not draw the gauge of the tooltip's load pixel for pixel in $size px: $("$E2E_PYTHON" "$E2E_DIR/gauge.py" panel "$file" "$size" "$E2E_GAUGE_SCALE" "$E2E_GAUGE_TOLERANCE" 2>&1)"
    fi
}

# A headless sway, rendered in software, as E2E_AS_USER, with the configuration CONFIG
# ("xwayland disable" unless given). Exports WAYLAND_DISPLAY and SWAYSOCK once its sockets
# are there. After e2e_as_nobody_when_root.
e2e_sway()
{
    local config=${1:-xwayland disable}
    printf '%s\n' "$config" >"$E2E_TMP/sway.config"
    chmod 644 "$E2E_TMP/sway.config"
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        "${E2E_AS_USER[@]}" sway -c "$E2E_TMP/sway.config" >"$E2E_TMP/sway.log" 2>&1 &
    E2E_PIDS+=($!)
    WAYLAND_DISPLAY=$(e2e_wait_output 20 e2e_runtime_socket 'wayland-*') || e2e_fail "sway did not start"
    SWAYSOCK=$(e2e_wait_output 20 e2e_runtime_socket 'sway-ipc.*') || e2e_fail "sway's IPC socket is missing"
    SWAYSOCK="$XDG_RUNTIME_DIR/$SWAYSOCK"
    export WAYLAND_DISPLAY SWAYSOCK
    e2e_log "sway on $WAYLAND_DISPLAY"
}
# The name of a socket in XDG_RUNTIME_DIR matching the pattern.
e2e_runtime_socket() { find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name "$1" -printf '%f\n' | head -n1; }

# The program's popup menu: a viewable override-redirect top-level window of APP_PID (or
# of the PID given) that is not a tooltip.
e2e_menu_window()
{
    local pid=${1:-$APP_PID} w
    for w in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1}'); do
        [ "$(e2e_window_pid "$w")" = "$pid" ] || continue
        xwininfo -id "$w" | grep -q 'Map State: IsViewable' || continue
        xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && continue
        echo "$w"
        return 0
    done
    return 1
}

# The statistics window of APP_PID: titled "Form2" before the first tick, "[...s]  -  CPU
# Usage: N %" after it.
e2e_stats_window()
{
    local w
    for w in $(e2e_app_windows); do
        case "$(e2e_window_title "$w")" in
        Form2 | \[*) echo "$w"; return 0 ;;
        esac
    done
    return 1
}
