/*
 * Checks LoadLevel, which rounds a load to a multiple of ten from 0 to 100, and ZeroPad, which
 * writes a number with leading zeros.
 */
#include "app/Main.h"
#include "app/Options.h"

#include <gtest/gtest.h>

namespace {

TEST(ZeroPad, PadsWithSevenZerosAndKeepsTheLastWidthCharacters)
{
    EXPECT_EQ(ZeroPad(7, 3), "007");
    EXPECT_EQ(ZeroPad(100, 3), "100");
    EXPECT_EQ(ZeroPad(0, 3), "000");
    EXPECT_EQ(ZeroPad(65535, 3), "535");
    // Seven zeros and one digit make only 8 characters, so a width of 10 is not reached.
    EXPECT_EQ(ZeroPad(5, 10), "00000005");
    EXPECT_EQ(ZeroPad(5, 0), "");
    EXPECT_EQ(ZeroPad(65535, 12), "000000065535");
}

// The level for every load 0..100, written out as ranges: ties (loads ending in 5) go to
// the even ten.
TEST(LoadLevel, NearestTenWithTiesToEvenForEveryLoad)
{
    struct Range {
        int from;
        int to;
        int level;
    };
    // Range widths alternate because of the ties: 5 goes down to 0, but 15 goes up to 20.
    const Range table[] = {{0, 5, 0},    {6, 14, 10},  {15, 25, 20},  {26, 34, 30},
                           {35, 45, 40}, {46, 54, 50}, {55, 65, 60},  {66, 74, 70},
                           {75, 85, 80}, {86, 94, 90}, {95, 100, 100}};
    for (const Range& r : table)
        for (int load = r.from; load <= r.to; ++load)
            EXPECT_EQ(LoadLevel(load), r.level) << "load " << load;
}

TEST(LoadLevel, LoadsOutsideTheRangeStillNameAnIcon)
{
    // Loads are clamped, extremes included.
    EXPECT_EQ(LoadLevel(-1), 0);
    EXPECT_EQ(LoadLevel(INT32_MIN), 0);
    EXPECT_EQ(LoadLevel(101), 100);
    EXPECT_EQ(LoadLevel(250), 100);
    EXPECT_EQ(LoadLevel(INT32_MAX), 100);
}

} // namespace
