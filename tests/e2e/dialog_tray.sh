#!/usr/bin/env bash
# The tray icon while a dialog or message box is open, on both tray protocols: with
# Properties open, the tray menu opens and its commands work, "&Properties" again opens a
# second dialog and "&About" an About box over it; with the About box open, the tray's
# activation gesture shows the statistics window, which takes the close command. On XEmbed
# (trayer) also with the error box of a failed write open. Then the same on a
# StatusNotifierItem host (a watcher of our own on a private bus), through the program's
# own menu (ContextMenu) and through the exported one (as a host that draws menus sends it),
# where a click on Properties with one open brings no second.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: dialog_tray.sh QUORVANE_BINARY SNI_WATCHER}
WATCHER=${2:?usage: dialog_tray.sh QUORVANE_BINARY SNI_WATCHER}
HERE="$(dirname "$0")"

titled_count() { e2e_app_windows | while read -r w; do e2e_window_title "$w"; done | grep -cxF -- "$1"; }
two_properties() { [ "$(titled_count "Quorvane Properties")" = 2 ]; }
about_window() { e2e_window_titled About; }

# The statistics window takes the close command (a window blocked by a modal one ignores it).
close_stats()
{
    xdotool windowactivate --sync "$STATS" key --clearmodifiers alt+F4 >/dev/null 2>&1
    e2e_wait 5 e2e_window_gone "$STATS" || e2e_fail "the statistics window did not close ($1)"
}

# The newest dialog of the program (the last one mapped): "<window> <title>".
newest_dialog()
{
    local w t found=""
    for w in $(e2e_app_windows); do
        t=$(e2e_window_title "$w")
        case "$t" in About | "Quorvane Properties") found="$w $t" ;; esac
    done
    [ -n "$found" ] && echo "$found"
}

# Closes the open dialogs, newest first (a dialog with another over it takes no keys): an
# About box with Enter, a Properties dialog with Esc.
close_dialogs()
{
    local w t key
    while read -r w t < <(newest_dialog) && [ -n "$w" ]; do
        if [ "$t" = About ]; then key=Return; else key=Escape; fi
        xdotool windowactivate --sync "$w" key "$key" >/dev/null 2>&1
        e2e_wait 10 e2e_window_gone "$w" || e2e_fail "the dialog $t ($w) did not close"
    done
    kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended"
}

e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer

# --- XEmbed -------------------------------------------------------------------------------
e2e_start_app "$QUORVANE"
ICON=$(e2e_wait_output 20 e2e_tray_icon_window) || e2e_fail "no tray icon"
e2e_open_properties
# Right-click on the icon with Properties open: the menu, and a second dialog from it.
e2e_tray_menu p
e2e_wait 10 two_properties || e2e_fail "no second Properties dialog: $(titled_count "Quorvane Properties") open"
e2e_tray_menu a
ABOUT=$(e2e_wait_output 10 about_window) || e2e_fail "no About box over the Properties dialogs"
e2e_log "XEmbed: the tray menu opened twice with Properties open; About box $ABOUT"
# With About open, a double-click on the icon: the statistics window, which can be closed.
xdotool mousemove --window "$ICON" 11 11 click --repeat 2 --delay 80 1
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "a double-click with About open showed nothing"
close_stats "About open"
close_dialogs
[ "$(titled_count "Quorvane Properties")" = 0 ] || e2e_fail "a Properties dialog is still open"
e2e_log "XEmbed: statistics window shown and closed with About open; all dialogs closed"

# The application's error box (a failed write) open: the menu still opens, "&CPU Statistics".
printf '[Settings]\nFrequency=3\n' | e2e_write_ini
chmod a-w "$(e2e_ini)"
e2e_open_properties
xdotool key Return
error_box() { e2e_window_titled Quorvane; }
BOX=$(e2e_wait_output 10 error_box) || e2e_fail "no error box after a failed write"
e2e_tray_menu c
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "&CPU Statistics with the error box open showed nothing"
chmod u+w "$(e2e_ini)"
close_stats "error box open"
xdotool windowactivate --sync "$BOX" key Return >/dev/null 2>&1
e2e_wait 10 e2e_window_gone "$BOX" || e2e_fail "the error box did not close"
e2e_wait 10 e2e_window_gone "$DLG" || e2e_fail "the dialog stayed open after the error box"
e2e_log "XEmbed: the tray menu works with the error box open"
e2e_stop_pid "$APP_PID"

# --- StatusNotifierItem -------------------------------------------------------------------
e2e_sni_watcher "$WATCHER"
e2e_start_app "$QUORVANE"
ITEM=$(e2e_wait_output 15 e2e_sni_item) || e2e_fail "no StatusNotifierItem registered"
sni() { busctl --user call "$ITEM" /StatusNotifierItem org.kde.StatusNotifierItem "$@"; }
# The program's own menu at the cursor, then the item with access letter $1.
sni_menu()
{
    xdotool mousemove 500 400
    sni ContextMenu ii 0 0 || e2e_fail "ContextMenu failed"
    e2e_wait 10 e2e_menu_window || e2e_fail "ContextMenu opened no menu ($2)"
    xdotool key "$1"
}
sni_menu p "nothing open"
DLG=$(e2e_wait_output 10 e2e_window_titled "Quorvane Properties") || e2e_fail "no Properties dialog"
sni_menu a "Properties open"
ABOUT=$(e2e_wait_output 10 about_window) || e2e_fail "no About box with Properties open"
# The exported menu, as a host that draws it sends a click: no second Properties dialog (a
# host cannot stack them), the program goes on answering.
MENU_PATH=$(e2e_sni_property "$ITEM" Menu | jq -r '.data')
busctl --user --json=short call -- "$ITEM" "$MENU_PATH" com.canonical.dbusmenu GetLayout iias 0 -1 0 |
    "$E2E_PYTHON" "$HERE/dbusmenu.py" >"$E2E_TMP/menu.txt" || e2e_fail "GetLayout failed"
PROPS_ID=$(awk '$2 == "_Properties" {print $1}' "$E2E_TMP/menu.txt")
busctl --user call "$ITEM" "$MENU_PATH" com.canonical.dbusmenu Event isvu "$PROPS_ID" clicked s "" 0 ||
    e2e_fail "menu event failed"
e2e_wait 3 two_properties && e2e_fail "the exported menu's click opened another Properties dialog"
e2e_sni_property "$ITEM" Status >/dev/null || e2e_fail "the item stopped answering"
# The primary click (Activate) with dialogs open: the statistics window, which can be closed.
sni Activate ii 0 0 || e2e_fail "Activate failed"
STATS=$(e2e_wait_output 10 e2e_stats_window) || e2e_fail "Activate with About open showed nothing"
close_stats "SNI, dialogs open"
close_dialogs
e2e_log "SNI: menu, second dialog and statistics window all worked with dialogs open"
exit 0
