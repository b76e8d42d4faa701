#!/usr/bin/env bash
# The chart drawn on the X server against its image, and captions written to it past Qt, on a
# display of its own with no window manager (windows go where they are put): runs the test
# program given.
source "$(dirname "$0")/lib.sh"
TEST=${1:?usage: chart_window.sh TEST_BINARY}

e2e_init
e2e_xvfb 1024x768x24
QT_QPA_PLATFORM=xcb "$TEST" || e2e_fail "chart window test failed"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$TEST" --gtest_filter='*OnAScaledDisplay*' ||
    e2e_fail "chart window test failed on a display scaled by 2"
exit 0
