#!/usr/bin/env bash
# About box: "&About" from the tray menu shows it, its meter moves (partly lime after six
# seconds), Esc leaves it open and Enter closes it; the program goes on.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: about.sh QUORVANE_BINARY}

e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer
e2e_start_app "$QUORVANE"

# The About box, viewable.
about_window()
{
    local w
    w=$(e2e_window_titled About) || return 1
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"
}

# Counts the pixels of one exact colour in an image file.
count_colour()
{
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

e2e_tray_menu a
ABOUT=$(e2e_wait_output 10 about_window) || e2e_fail "no About box after &About"
e2e_log "About box is window $ABOUT"
read -r W H < <(xwininfo -id "$ABOUT" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
e2e_log "client area ${W}x${H}"

# Six seconds of ticks every half second: the meter is lime, inside a frame that is not.
sleep 6
e2e_screenshot "$SHOTS/about-6s.png" "$ABOUT" || e2e_fail "screenshot failed"
LIME=$(count_colour "$SHOTS/about-6s.png" '#00FF00')
GREEN=$(count_colour "$SHOTS/about-6s.png" '#008000')
e2e_log "after 6 s: $LIME lime and $GREEN green pixels"
[ "$LIME" -gt 0 ] || e2e_fail "no lime in the meter after 6 s"
[ "$LIME" -le $((59 * 59)) ] || e2e_fail "more lime ($LIME) than the meter holds"
[ "$GREEN" -gt 0 ] || e2e_fail "the meter's green is gone"

# It keeps moving: two seconds on, the picture differs.
sleep 2
e2e_screenshot "$SHOTS/about-8s.png" "$ABOUT"
LIME2=$(count_colour "$SHOTS/about-8s.png" '#00FF00')
e2e_log "after 8 s: $LIME2 lime pixels"
[ "$LIME2" != "$LIME" ] || e2e_fail "the meter did not move between 6 s and 8 s"

# Esc does nothing: the box stays.
xdotool windowactivate --sync "$ABOUT" 2>/dev/null || true
xdotool key Escape
sleep 1
about_window >/dev/null || e2e_fail "Esc closed the About box"

# Enter presses OK.
xdotool key Return
e2e_wait 10 e2e_window_gone "$ABOUT" ||
    e2e_fail "Enter did not close the About box"
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended with the About box"
e2e_screenshot "$SHOTS/about-closed.png"
e2e_log "about: shown, animated, Esc ignored, Enter closed it"
exit 0
