#!/usr/bin/env bash
# Text sizes other than 96 dpi (Xft.dpi): the statistics window and its chart are drawn in
# pixels and scale by whole factors only. At 120 dpi the client is 364 x 67 as at 96, at
# 192 dpi it is 728 x 134; every grid line is exactly one device pixel per factor thick and
# the chart holds only its own colours (no smoothing of the doubled image). The About
# picture's 60 x 60 meter likewise stays 60 x 60 at 120 dpi and becomes 120 x 120 at 192.
# The tray menu opens, and stays, right after the window shown at start-up is closed, also
# with every core busy.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: text_dpi.sh QUORVANE_BINARY}

# Lengths of the runs of white pixels down the middle column of an image, one per line.
white_runs()
{
    local file=$1 w
    w=$(identify -format '%w' "$file")
    convert "$file" -alpha off -crop "1x+$((w / 2))+0" +repage -depth 8 txt:- |
        awk -F'[ ,:]+' 'NR > 1 { white = ($0 ~ /#FFFFFF/) }
            NR > 1 && white { run++ }
            NR > 1 && !white && run { print run; run = 0 }
            END { if (run) print run }'
}

# A screenshot of the statistics window once its three grid lines show; prints the runs.
grid_shot()
{
    e2e_screenshot "$2" "$1" || return 1
    local runs
    runs=$(white_runs "$2" | tr '\n' ' ')
    [ "$(wc -w <<<"$runs")" -ge 3 ] && echo "$runs"
}

# Distinct colours inside the chart (a margin of two device pixels per factor left out
# for the bevel), one per line.
chart_colours()
{
    local file=$1 f=$2 w h m
    read -r w h < <(identify -format '%w %h' "$file")
    m=$((2 * f))
    convert "$file" -alpha off -crop "$((w - 2 * m))x$((h - 2 * m))+$m+$m" +repage \
        -unique-colors -depth 8 txt:- | awk 'NR > 1 { print $3 }'
}

# "WxH": the bounding box of the meter's green and lime in the top-left part of an About
# box screenshot (the OK button's green tick is further down).
meter_box()
{
    local w h
    read -r w h < <(identify -format '%w %h' "$1")
    convert "$1" -alpha off -crop "$((w * 4 / 10))x$((h * 6 / 10))+0+0" +repage \
        -fill '#008000' -opaque '#00FF00' -fill black +opaque '#008000' \
        -fill white -opaque '#008000' -format '%@' info: | sed 's/+.*//'
}

# The meter's box in a screenshot of the About box, once it is painted.
about_meter()
{
    e2e_screenshot "$2" "$1" || return 1
    local box
    box=$(meter_box "$2")
    [ -n "$box" ] && [ "$box" != "0x0" ] && echo "$box"
}

e2e_init
for case in "120 1" "192 2"; do
    read -r dpi f <<<"$case"
    printf '[Settings]\nStartStats=1\nBackgroundColor=0\nForegroundColor=10\n' | e2e_write_ini
    e2e_xvfb 1024x768x24
    echo "Xft.dpi: $dpi" | xrdb -merge
    e2e_wm
    e2e_tray trayer
    e2e_start_app "$QUORVANE"
    stats=$(e2e_wait_output 15 e2e_stats_window) || e2e_fail "$dpi dpi: no statistics window"
    # The first tick draws the grid with the caption.
    e2e_wait 10 sh -c "xprop -id $stats WM_NAME | grep -q 'CPU Usage'" || e2e_fail "$dpi dpi: no caption"
    shot="$SHOTS/chart-${dpi}dpi.png"
    runs=$(e2e_wait_output 5 grid_shot "$stats" "$shot") || e2e_fail "$dpi dpi: grid lines missing"
    read -r W H < <(xwininfo -id "$stats" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
    e2e_log "$dpi dpi: client ${W}x${H}"
    [ "$W $H" = "$((364 * f)) $((67 * f))" ] ||
        e2e_fail "$dpi dpi: client ${W}x${H}, want $((364 * f))x$((67 * f))"
    e2e_log "$dpi dpi: white runs down the middle: $runs"
    for r in $runs; do
        [ "$r" = "$f" ] || e2e_fail "$dpi dpi: a line $r pixels thick, want $f: $runs"
    done
    # Background, foreground and grid: anything more is a blend from smooth scaling.
    colours=$(chart_colours "$shot" "$f" | tr '\n' ' ')
    e2e_log "$dpi dpi: chart colours: $colours"
    [ "$(wc -w <<<"$colours")" -le 3 ] || e2e_fail "$dpi dpi: blended colours in the chart: $colours"

    # The tray answers once the window shown at start-up has been closed, also on a busy
    # machine: there the menu came after Qt had let the window's focus go, and Qt, taking the
    # program as gone to the background, closed it as it opened.
    e2e_load
    xdotool windowactivate --sync "$stats" key --clearmodifiers alt+F4 >/dev/null 2>&1
    e2e_wait 5 e2e_window_gone "$stats" || e2e_fail "$dpi dpi: the statistics window did not close"
    e2e_tray_menu a
    e2e_unload
    about=$(e2e_wait_output 10 e2e_window_titled About) || e2e_fail "$dpi dpi: no About box"
    e2e_wait 5 sh -c "xwininfo -id $about | grep -q IsViewable" || e2e_fail "$dpi dpi: About box not shown"
    box=$(e2e_wait_output 5 about_meter "$about" "$SHOTS/about-${dpi}dpi.png") ||
        e2e_fail "$dpi dpi: no meter in the About box"
    e2e_log "$dpi dpi: About meter $box"
    [ "$box" = "$((60 * f))x$((60 * f))" ] || e2e_fail "$dpi dpi: About meter $box, want $((60 * f))x$((60 * f))"
    E2E_KEEP=1 e2e_cleanup
done
