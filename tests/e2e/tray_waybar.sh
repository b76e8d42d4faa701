#!/usr/bin/env bash
# The tray icon on a Wayland bar: waybar's tray (its own StatusNotifierWatcher and host) under
# a headless sway, on a private session bus. waybar loads the item's icon by name from the
# item's icon theme at the size it is configured for and scales whatever it gets to that
# size: the gauge of the tooltip's load must come out pixel for pixel on the bar's colour,
# at its default size (16) and at icon-size 24, and follow the load to a new picture.
# sway refuses to run as root, so as root everything here runs as nobody.
#   tray_waybar.sh QUORVANE
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_waybar.sh QUORVANE_BINARY}

for tool in waybar sway grim; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps.sh test)"; exit 77; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: Qt's Wayland platform plugin (qt6-wayland) is not installed"; exit 77; }

e2e_init
unset DISPLAY
e2e_as_nobody_when_root
export HOME="$E2E_TMP/home"

e2e_sway
e2e_session_bus

# A bar across the top, 28 px high, of one colour, with only the tray, in the middle (the
# check needs the bar's colour on both sides of the icon). ICON_SIZE empty: waybar's own.
BAR_PID=
start_bar()
{
    local size=$1 option=""
    [ -n "$size" ] && option="\"icon-size\": $size, "
    printf '{ "layer": "top", "position": "top", "height": 28, "modules-center": ["tray"], "tray": { %s"spacing": 4 } }\n' \
        "$option" >"$E2E_TMP/waybar.json"
    printf 'window#waybar { background: #336699; }\n' >"$E2E_TMP/waybar.css"
    chmod 644 "$E2E_TMP/waybar.json" "$E2E_TMP/waybar.css"
    "${E2E_AS_USER[@]}" waybar -c "$E2E_TMP/waybar.json" -s "$E2E_TMP/waybar.css" \
        >>"$E2E_TMP/waybar.log" 2>&1 &
    BAR_PID=$!
    E2E_PIDS+=($BAR_PID)
    e2e_wait 30 e2e_watcher_host_ready || e2e_fail "waybar registered no StatusNotifierItem host"
    e2e_log "waybar ready (icon-size ${size:-default})"
}
# The bar as the picture FILE: grim runs as the compositor's user, into a folder it may write.
bar_shot()
{
    "${E2E_AS_USER[@]}" grim -g "0,0 1280x28" "$XDG_RUNTIME_DIR/bar.png" 2>/dev/null &&
        cp "$XDG_RUNTIME_DIR/bar.png" "$1"
}
# The icon drawn in a SIZE px box is the gauge of the tooltip's load (WANT: a pattern the
# level must match); sets LOAD and LEVEL, or fails.
check_drawn()
{
    local size=$1 want=${2:-.}
    e2e_check_drawn_gauge waybar "tray-waybar-$size" bar_shot "$E2E_TMP/bar.png" "$size" "$want"
    read -r LOAD LEVEL _ <<<"$E2E_GAUGE"
}

start_bar ""
"${E2E_AS_USER[@]}" "$QUORVANE" >"$E2E_TMP/app.log" 2>&1 &
APP_PID=$!
E2E_PIDS+=($APP_PID)
ITEM=$(e2e_wait_output 20 e2e_watcher_item) || e2e_fail "no item registered with waybar"
e2e_log "item $ITEM, icon $(e2e_busctl get-property "$ITEM" /StatusNotifierItem \
    org.kde.StatusNotifierItem IconName | jq -r .data)"

# waybar's default size is 16: the 16 px file of the theme, as it is.
check_drawn 16
e2e_log "default size: waybar draws $LEVEL for CPU Usage: $LOAD % sharp"
cp "$E2E_TMP/bar.png" "$SHOTS/tray-waybar-16.png"
# A new picture is a new name: waybar follows it (skipped where the machine is busy already).
if [ "$LEVEL" != LEVEL090 ] && [ "$LEVEL" != LEVEL100 ]; then
    e2e_load
    check_drawn 16 'LEVEL(090|100)'
    e2e_unload
    e2e_log "under load: waybar draws $LEVEL for CPU Usage: $LOAD % sharp"
else
    e2e_log "the machine is busy already: no second picture to follow"
fi

# icon-size 24: the 24 px file, the 16 px gauge centred, nothing scaled.
e2e_stop_pid "$BAR_PID"
start_bar 24
e2e_wait_output 20 e2e_watcher_item >/dev/null || e2e_fail "the item did not come back to the new waybar"
check_drawn 24
e2e_log "icon-size 24: waybar draws $LEVEL for CPU Usage: $LOAD % sharp"
cp "$E2E_TMP/bar.png" "$SHOTS/tray-waybar-24.png"
exit 0
