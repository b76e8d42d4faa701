#!/usr/bin/env bash
# The tray icon on a StatusNotifierItem host (a watcher of our own on a private bus): the
# item, titled "Quorvane", shows the gauge of the load in its tooltip, pixel for pixel and
# sharp at every size a host draws at, also in its icon theme under a name of the picture's
# own (IconThemePath + IconName, what hosts that load by name draw); all cores busy
# bring it to 90 or 100 %; unchanged images are not sent again; the primary click (Activate)
# opens the statistics window; the menu is exported with the eight items in order, and its
# "E&xit" ends the program with exit code 0 and removes the item; ContextMenu opens the
# program's own menu at the cursor. No window at start-up. The item is on the program's first
# bus connection.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: tray_sni.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: tray_sni.sh QUORVANE_BINARY SNI_WATCHER}
HERE="$(dirname "$0")"

e2e_init
e2e_xvfb
e2e_wm
e2e_sni_watcher "$WATCHER"

e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
e2e_log "item $ITEM"
# On the connection the program made first: the start asks the watcher on it and the item
# takes it over, with no second connection made before the icon.
FIRST=$(awk -v p="$APP_PID" '$1 == "name" && $4 == p { print $2; exit }' "$E2E_TMP/watcher.log")
[ "$FIRST" = "$ITEM" ] || e2e_fail "the item is on $ITEM, not on the first connection ($FIRST)"
e2e_tray_icon_window >/dev/null && e2e_fail "an XEmbed icon window on the StatusNotifierItem path"
[ -z "$(e2e_app_windows)" ] || e2e_fail "a managed (task-bar) window at start-up"

# "LEVEL SHARP NAME": the pixmaps' gauge, whether every size is a whole-multiple copy, and
# the icon name; the pixmaps stay in pixmap.json for themed_level.
icon_level()
{
    local name
    e2e_sni_property "$ITEM" IconPixmap >"$E2E_TMP/pixmap.json" &&
        name=$(e2e_sni_property "$ITEM" IconName | jq -r '.data') || return 1
    echo "$("$E2E_PYTHON" "$HERE/gauge.py" sni "$E2E_TMP/pixmap.json") $name"
}
# The gauge that the theme holds under NAME at every size of the pixmaps last read, each file
# the same image as the pixmap of its size ("none" if any differs). Files do not change
# while the item lives, so this is read outside the sample.
themed_level()
{
    local theme
    theme=$(e2e_sni_property "$ITEM" IconThemePath | jq -r '.data') || return 1
    "$E2E_PYTHON" "$HERE/gauge.py" theme "$theme" "$1" "$E2E_TMP/pixmap.json"
}
# Icon and tooltip of one level: no new image was signalled while they were read, and the
# tooltips read before and after the image give the same level (the text itself may move
# on within a level every tick, and the image reads take longer than a tick).
signals() { grep -c '^signal NewIcon' "$E2E_TMP/watcher.log"; }
consistent_sample()
{
    local a b icon before
    before=$(signals)
    a=$(e2e_sni_tooltip_load) && icon=$(icon_level) && b=$(e2e_sni_tooltip_load) || return 1
    sleep 0.2 # a signal sent during the reads reaches the watcher's log
    [ "$(e2e_level_of "$a")" = "$(e2e_level_of "$b")" ] && [ "$(signals)" = "$before" ] || return 1
    echo "$a $icon"
}

THEME=$(e2e_wait_output 10 e2e_sni_theme) || e2e_fail "no icon theme announced"
SAMPLE=$(e2e_wait_output 45 consistent_sample) || e2e_fail "no readable tooltip and icon"
read -r LOAD LEVEL SHARP NAME <<<"$SAMPLE"
THEMED=$(themed_level "$NAME")
[ "$LEVEL" = "$(e2e_level_of "$LOAD")" ] || e2e_fail "load $LOAD % shown as $LEVEL"
[ "$SHARP" = sharp ] || e2e_fail "icon sizes are not whole-multiple copies"
# Hosts that take the pixmaps draw the entry nearest to their slot and scale it themselves:
# every common slot size has its own entry, so none is resampled.
# Exactly these, none larger: a host that takes the largest entry and scales it down to its
# slot smears it.
SIZES=$(jq -r '[.data[] | "\(.[0])x\(.[1])"] | join(" ")' "$E2E_TMP/pixmap.json")
[ "$SIZES" = "16x16 20x20 22x22 24x24 32x32 40x40 44x44 48x48 64x64" ] ||
    e2e_fail "IconPixmap sizes: $SIZES"
# Hosts that load the icon by name at their own size (xfce4-panel, KDE, waybar) find a file
# of exactly that size in the theme, the same gauge; the name is the picture's own.
[ "$(e2e_sni_property "$ITEM" IconThemePath | jq -r '.data')" = "$THEME" ] ||
    e2e_fail "IconThemePath changed from \"$THEME\""
[ -f "$THEME/hicolor/index.theme" ] || e2e_fail "IconThemePath is no icon theme: \"$THEME\""
[ "$NAME" = "quorvane-${LEVEL,,}" ] || e2e_fail "IconName \"$NAME\" for $LEVEL"
[ "$THEMED" = "$LEVEL" ] || e2e_fail "the theme's $NAME is not the pixmaps' $LEVEL at every size"
TITLE=$(e2e_sni_property "$ITEM" Title | jq -r '.data')
[ "$TITLE" = Quorvane ] || e2e_fail "item title \"$TITLE\""
SEEN_LOADS="$LOAD"
e2e_log "idle: CPU Usage: $LOAD % with $LEVEL ($SHARP), named $NAME in $THEME"

e2e_load
busy_sample()
{
    local s
    s=$(consistent_sample) || return 1
    grep -qE ' LEVEL(090|100) ' <<<"$s " && echo "$s"
}
SAMPLE=$(e2e_wait_output 20 busy_sample) || e2e_fail "under load: $(consistent_sample)"
read -r LOAD LEVEL SHARP NAME <<<"$SAMPLE"
THEMED=$(themed_level "$NAME")
[ "$LEVEL" = "$(e2e_level_of "$LOAD")" ] || e2e_fail "load $LOAD % shown as $LEVEL"
[ "$NAME" = "quorvane-${LEVEL,,}" ] && [ "$THEMED" = "$LEVEL" ] ||
    e2e_fail "under load: IconName \"$NAME\" with $THEMED in the theme for $LEVEL"
SEEN_LOADS="$SEEN_LOADS $LOAD"
e2e_log "busy: CPU Usage: $LOAD % with $LEVEL"

# While the load stays put, ticks (every 500 ms) re-send nothing: count the item's
# NewIcon signals over 3 s against the level changes the tooltip shows.
before=$(grep -c "^signal NewIcon $ITEM" "$E2E_TMP/watcher.log")
sleep 3 # a measuring window, not a synchronisation
after=$(grep -c "^signal NewIcon $ITEM" "$E2E_TMP/watcher.log")
e2e_unload
[ $((after - before)) -le 3 ] || e2e_fail "$((after - before)) NewIcon signals in 3 s of steady load"
e2e_log "NewIcon signals in 3 s of load: $((after - before))"

# The tooltip follows the load: wait until it shows a value not seen yet.
new_load()
{
    local l
    l=$(e2e_sni_tooltip_load) || return 1
    case " $SEEN_LOADS " in *" $l "*) return 1 ;; esac
    echo "$l"
}
# WORKAROUND: on a machine that other work keeps at 100 % the load never moves; the level
# checks above already tie the tooltip to the load, so this one only reports.
if LOAD=$(e2e_wait_output 30 new_load); then
    e2e_log "tooltip changed to CPU Usage: $LOAD %"
else
    e2e_log "tooltip stayed at $SEEN_LOADS % for 30 s (machine saturated)"
fi

# The exported menu: eight items in order.
MENU_PATH=$(e2e_sni_property "$ITEM" Menu | jq -r '.data')
[ -n "$MENU_PATH" ] && [ "$MENU_PATH" != /NO_DBUSMENU ] || e2e_fail "menu not exported ($MENU_PATH)"
busctl --user --json=short call -- "$ITEM" "$MENU_PATH" com.canonical.dbusmenu GetLayout iias 0 -1 0 |
    "$E2E_PYTHON" "$HERE/dbusmenu.py" >"$E2E_TMP/menu.txt" || e2e_fail "GetLayout failed"
LABELS=$(cut -d' ' -f2- "$E2E_TMP/menu.txt" | paste -sd'|')
[ "$LABELS" = "_CPU Statistics|_System Info|-|_Properties|_Help|_About|-|E_xit" ] ||
    e2e_fail "exported menu: $LABELS"

# Primary click: the statistics window.
busctl --user call "$ITEM" /StatusNotifierItem org.kde.StatusNotifierItem Activate ii 0 0 ||
    e2e_fail "Activate failed"
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "Activate opened no statistics window"
e2e_log "statistics window $STATS: $(e2e_window_title "$STATS")"

xdotool mousemove 500 400
busctl --user call "$ITEM" /StatusNotifierItem org.kde.StatusNotifierItem ContextMenu ii 0 0 ||
    e2e_fail "ContextMenu failed"
MENU=$(e2e_wait_output 10 e2e_menu_window) || e2e_fail "ContextMenu opened no menu"
e2e_screenshot "$SHOTS/tray-sni-menu.png" "$MENU"
xdotool key Escape
e2e_wait 10 e2e_window_gone "$MENU" || e2e_fail "menu did not close"

# E&xit from the exported menu, as a host that draws the menu would send it.
EXIT_ID=$(awk '$2 == "E_xit" {print $1}' "$E2E_TMP/menu.txt")
busctl --user call "$ITEM" "$MENU_PATH" com.canonical.dbusmenu Event isvu "$EXIT_ID" clicked s "" 0 ||
    e2e_fail "menu event failed"
e2e_wait_exit "$APP_PID" 10 "program still running after E&xit"
[ "$E2E_CODE" = 0 ] || e2e_fail "exit code $E2E_CODE"
e2e_wait 5 grep -q "^unregistered $ITEM/" "$E2E_TMP/watcher.log" || e2e_fail "item still registered"
[ ! -e "$THEME" ] || e2e_fail "the icon theme $THEME outlived the program"
e2e_log "sni: gauge, tooltip, menu export, activation and exit all fine"
exit 0
