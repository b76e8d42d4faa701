// The shared value tables.

#include "settings/Mappings.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The rows sit on both sides of the limits: 4 still gives 1000, while 5 and -1, just outside, give
// 2000. INT32_MIN and INT32_MAX show that a wild number from a settings file meets the same
// fallback.
TEST(Mappings, StartupIntervalGives2000OutsideZeroToFour)
{
    const struct {
        std::int32_t frequency;
        unsigned ms;
    } cases[] = {{0, 50},   {1, 100},  {2, 250},   {3, 500},          {4, 1000},
                 {5, 2000}, {9, 2000}, {-1, 2000}, {INT32_MIN, 2000}, {INT32_MAX, 2000}};
    for (const auto& c : cases)
        EXPECT_EQ(settings::StartupInterval(c.frequency), c.ms) << c.frequency;
}

TEST(Mappings, DialogIntervalLeavesNoSelectionAlone)
{
    const unsigned expected[] = {50, 100, 250, 500, 1000, 2000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(settings::DialogInterval(i), expected[i]) << i;
    // Index 5 is an ordinary choice worth 2000 ms, but -1 and 6 must come back empty. A number
    // here, such as the 2000 that StartupInterval falls back to, would hide that nothing was
    // chosen.
    EXPECT_EQ(settings::DialogInterval(-1), std::nullopt);
    EXPECT_EQ(settings::DialogInterval(6), std::nullopt);
}

TEST(Mappings, PaletteAndGridLines)
{
    // index, colour $00BBGGRR, grid line colour on that background
    const struct {
        std::int32_t index;
        platform::TColor colour;
        // The split between black and white lines does not follow the index: 7 and 9 take black, 8
        // and 12 take white. So all sixteen pairs are written out.
        platform::TColor grid;
    } cases[] = {
        {0, 0x000000, 0xFFFFFF},  {1, 0x000080, 0xFFFFFF},  {2, 0x008000, 0xFFFFFF},
        {3, 0x008080, 0xFFFFFF},  {4, 0x800000, 0xFFFFFF},  {5, 0x800080, 0xFFFFFF},
        {6, 0x808000, 0xFFFFFF},  {7, 0xC0C0C0, 0x000000},  {8, 0x808080, 0xFFFFFF},
        {9, 0x0000FF, 0x000000},  {10, 0x00FF00, 0x000000}, {11, 0x00FFFF, 0x000000},
        {12, 0xFF0000, 0xFFFFFF}, {13, 0xFF00FF, 0x000000}, {14, 0xFFFF00, 0x000000},
        {15, 0xFFFFFF, 0x000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings::PaletteColor(c.index), c.colour) << c.index;
        EXPECT_EQ(settings::GridLineColorFor(c.index), c.grid) << c.index;
    }
    for (std::int32_t outside : {16, 20, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(settings::PaletteColor(outside), settings::kOutOfRangeColor) << outside;
        EXPECT_EQ(settings::GridLineColorFor(outside), 0x000000) << outside;
    }
    EXPECT_EQ(settings::kOutOfRangeColor, 0xC0C0C0);
}

} // namespace
