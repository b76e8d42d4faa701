#!/usr/bin/env bash
# Properties dialog, end to end: opened from the tray menu, "2 s" chosen with the keyboard
# and two chart colours with the mouse; OK writes the file, the chart caption shows the new
# span and the chart advances one column every 2 s. Then a read-only settings file: the
# error box appears and the program keeps running. Screenshots of the dialog at 96 and
# 120 dpi go to the shots folder (lib.sh) when that directory exists.
source "$(dirname "$0")/lib.sh"
QUORVANE=${1:?usage: properties.sh QUORVANE_BINARY}


# The error box: a window titled Quorvane of real size (the application window, also titled
# Quorvane, is 1 x 1 while the statistics window shows).
error_box()
{
    local w
    for w in $(e2e_app_windows); do
        [ "$(e2e_window_title "$w")" = "Quorvane" ] || continue
        [ "$(xwininfo -id "$w" | awk '/Width:/{print $2}')" -gt 50 ] && { echo "$w"; return 0; }
    done
    return 1
}
no_error_box() { ! error_box; }

# The text of a window, read by OCR from a 4x grey-scale screenshot.
window_text()
{
    e2e_screenshot "$E2E_TMP/ocr.png" "$1" || return 1
    convert "$E2E_TMP/ocr.png" -colorspace Gray -resize 400% "$E2E_TMP/ocr4.png" &&
        tesseract "$E2E_TMP/ocr4.png" - 2>/dev/null
}

# The managed window whose title starts with the text.
managed_title_starts()
{
    local w
    for w in $(e2e_app_windows); do
        case "$(e2e_window_title "$w")" in "$1"*) echo "$w"; return 0 ;; esac
    done
    return 1
}



# Number of chart columns (in the statistics window $1) holding lime or blue pixels.
new_colour_columns()
{
    local shot="$E2E_TMP/chart.png"
    e2e_screenshot "$shot" "$1" || return 1
    convert "$shot" -depth 8 txt:- | awk -F'[,: ]+' '
        /#00FF00|#0000FF/ { seen[$1] = 1 }
        END { n = 0; for (x in seen) n++; print n }'
}

e2e_init
e2e_xvfb
e2e_wm
e2e_tray trayer

# --- OK with "2 s" and new colours --------------------------------------------------------
e2e_start_app "$QUORVANE"
# The statistics window stays open behind the dialog, so that its caption shows the span
# that OK computes (a hidden window's title is only brought up to date when it shows).
e2e_tray_menu c
STATS=$(e2e_wait_output 10 managed_title_starts "[181s]") ||
    e2e_fail "no statistics window with the caption [181s]"
e2e_open_properties
[ -d "$SHOTS" ] && e2e_screenshot "$SHOTS/props-96dpi.png" "$DLG"

# Alt+F goes to the selected frequency "500 ms"; two steps down is "2 s"; Enter is OK.
# Before that, the mouse: left on cell 12 (blue), right on cell 10 (lime). At 96 dpi the
# picker's cells are 30 x 16 pixels from (19, 177) in the dialog.
xdotool mousemove --window "$DLG" $((19 + 4 * 30 + 15)) $((177 + 16 + 8)) click 1
xdotool mousemove --window "$DLG" $((19 + 2 * 30 + 15)) $((177 + 16 + 8)) click 3
xdotool key alt+f
xdotool key Down
xdotool key Down
xdotool key Return
e2e_wait 10 e2e_window_gone "$DLG" ||
    e2e_fail "the dialog did not close on Enter"

ini=$(e2e_ini)
e2e_wait 5 grep -qx 'Frequency=5' "$ini" || e2e_fail "no Frequency=5 in the file: $(cat "$ini")"
for line in Style=0 AlwaysOnTop=0 StartStats=0 ForegroundColor=12 BackgroundColor=10; do
    grep -qx "$line" "$ini" || e2e_fail "no $line in the file: $(cat "$ini")"
done
span_724() { e2e_window_title "$STATS" | grep -q '^\[724s\]'; }
e2e_wait 5 span_724 || e2e_fail "the chart caption does not show [724s]: $(e2e_window_title "$STATS")"
e2e_log "file holds Frequency=5, chart caption shows [724s]"

# The tick period: new columns in the new colours, counted over 10 s.
c1=$(new_colour_columns "$STATS") || e2e_fail "no screenshot of the chart"
t1=$(date +%s%N)
sleep 10
c2=$(new_colour_columns "$STATS") || e2e_fail "no screenshot of the chart"
t2=$(date +%s%N)
ticks=$((c2 - c1))
ms=$(((t2 - t1) / 1000000))
e2e_log "chart: $c1 -> $c2 columns in $ms ms"
# One column every 2 s, give or take one for where the counts fall between ticks; 500 ms
# would give four times as many.
[ "$ticks" -ge $((ms / 2000 - 1)) ] && [ "$ticks" -le $(((ms + 1999) / 2000 + 1)) ] ||
    e2e_fail "$ticks new columns in $ms ms"

# --- A read-only settings file -----------------------------------------------------------
chmod a-w "$ini"
e2e_open_properties
xdotool key Return
BOX=$(e2e_wait_output 10 error_box) || e2e_fail "no error box titled Quorvane"
text=$(window_text "$BOX")
grep -qF "Unable to write to QUORVANE.INI." <<<"$text" ||
    e2e_fail "the error box does not say Unable to write to QUORVANE.INI.: $text"
# The box keeps its text; standard error says which file and why, in one line.
grep -qF "quorvane: cannot save settings to $ini: $ini is read-only (mode 0" "$E2E_TMP/app.log" ||
    e2e_fail "stderr does not say why the save was refused: $(cat "$E2E_TMP/app.log")"
[ -d "$SHOTS" ] && e2e_screenshot "$SHOTS/props-write-error.png"
xdotool key Return
e2e_wait 10 no_error_box || e2e_fail "the error box did not close"
e2e_wait 10 e2e_window_gone "$DLG" ||
    e2e_fail "the dialog stayed open after the write error"
grep -qx 'Frequency=5' "$ini" || e2e_fail "the read-only file changed"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || e2e_fail "the program ended after the write error"
e2e_wait 5 e2e_tray_icon_window || e2e_fail "the tray icon is gone after the write error"
e2e_log "read-only file: error box shown, program still running"
chmod u+w "$ini"
e2e_stop_pid "$APP_PID"

# --- The dialog at 120 dpi ----------------------------------------------------------------
export QT_FONT_DPI=120
e2e_start_app "$QUORVANE"
e2e_open_properties
geometry=$(xwininfo -id "$DLG" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "353x340" ] || e2e_fail "dialog at 120 dpi is $geometry, not 353x340"
[ -d "$SHOTS" ] && e2e_screenshot "$SHOTS/props-120dpi.png" "$DLG"
xdotool key Escape
e2e_wait 10 e2e_window_gone "$DLG" ||
    e2e_fail "Esc did not close the dialog"
e2e_log "dialog at 120 dpi is 353x340"
exit 0
