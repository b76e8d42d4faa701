// Where a form shown to the user goes: it stays where it is when enough of it lies on a
// screen, and otherwise moves the least way onto the nearest screen.

#include "platform/forms/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// 1024 x 768 with a 30-pixel panel at the bottom, as the end-to-end display has.
const ScreenArea kMain {{0, 0, 1024, 768}, {0, 0, 1024, 738}};
// A second monitor to the right of it, without panels.
const ScreenArea kRight {{1024, 0, 1280, 1024}, {1024, 0, 1280, 1024}};

} // namespace

TEST(ReachableFramePosition, KeepsAReachableFrameAndMovesOthersTheLeastWayOntoTheNearestScreen)
{
    struct Case {
        const char* name;
        std::vector<ScreenArea> screens;
        QRect frame;
        QPoint expected;
    };
    const Case cases[] = {
        {"default place", {kMain}, {308, 330, 408, 107}, {308, 330}},
        {"partly above the screen: 57 rows show", {kMain}, {100, -50, 408, 107}, {100, -50}},
        {"exactly 32 columns show", {kMain}, {992, 100, 408, 107}, {992, 100}},
        {"31 columns show", {kMain}, {993, 100, 408, 107}, {616, 100}},
        {"past the right edge: only the left moves", {kMain}, {5000, 100, 408, 107}, {616, 100}},
        {"below the screen", {kMain}, {200, 5000, 408, 107}, {200, 631}},
        {"behind the panel only", {kMain}, {200, 720, 408, 107}, {200, 631}},
        {"far up and left", {kMain}, {-5000, -5000, 408, 107}, {0, 0}},
        {"larger than the screen: its top-left corner goes in",
         {kMain},
         {5000, 5000, 2000, 1000},
         {0, 0}},
        {"a small frame must show whole", {kMain}, {1020, 10, 9, 33}, {1015, 10}},
        {"a small frame that shows whole stays", {kMain}, {1015, 10, 9, 33}, {1015, 10}},
        {"nearest is the right-hand monitor", {kMain, kRight}, {5000, 100, 408, 107}, {1896, 100}},
        {"nearest is the main screen", {kMain, kRight}, {-3000, 100, 408, 107}, {0, 100}},
        {"on the right-hand monitor below the main screen's bottom",
         {kMain, kRight},
         {1500, 900, 408, 107},
         {1500, 900}},
        {"no screens: left alone", {}, {5000, 100, 408, 107}, {5000, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReachableFramePosition(c.frame, c.screens), c.expected) << c.name;
        EXPECT_EQ(FrameReachable(c.frame, c.screens),
                  c.expected == c.frame.topLeft() && !c.screens.empty())
            << c.name;
    }
}
