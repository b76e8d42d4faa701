// The level icons, MAINICON and DEFICON, loaded by name as the tick loads them and compared
// pixel by pixel with the gauge written out here as tables (not by calling the drawing code).

#include "platform/api/Resources.h"
#include "resources/ProgramResources.h"
#include "resources/TrayIcons.h"

#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <cstdio>
#include <string>

using namespace platform;

namespace {

// QRgb is laid out as 0xAARRGGBB, so kClear has alpha 0 and the other colours are opaque.
constexpr QRgb kClear = 0x00000000;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kDarkGreen = 0xFF008000;
constexpr QRgb kLime = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kCyan = 0xFF00FFFF;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kRed = 0xFFFF0000;

// Lit rows per level 0, 10, ... 100 and the highest lit row (0: none).
constexpr int kLitRows[11] = {0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12};
// Lit rows run from the top lit row down to row 13, so where a level is lit the count is 14 minus
// the top row. Level 50 has index 5: top row 8, rows 8 to 13, 6 lit rows. A change to one table
// needs the matching change in the other.
constexpr int kTopLitRow[11] = {0, 13, 12, 10, 9, 8, 7, 6, 4, 3, 2};

// The frame of an n x n gauge; 0 for interior pixels.
QRgb framePixel(int n, int x, int y)
{
    const int last = n - 1;
    if (x == 0 || y == 0 || x == last || y == last)
        return kClear;
    // This test must come before the dark edge. In a 16 x 16 gauge the pixels (14, 1) and (1, 14)
    // lie on both edges, and the order makes them white.
    if (y == n - 2 || x == n - 2)
        return kWhite; // light edge, its corners included
    if (y == 1 || x == 1)
        return kBlack;
    return 0;
}

// Each interior row is one colour; rows[y] for y = 2..n-3.
void expectGauge(const QImage& image, int n, const QRgb* rows, const std::string& name)
{
    // A fatal assertion in a helper leaves only the helper. The calling test goes on to its next
    // icon, but is still marked as failed.
    ASSERT_EQ(image.size(), QSize(n, n)) << name;
    // Converting to one format lets pixels be compared as plain QRgb values, whatever format the
    // icon is stored in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The value 0 is both the mark for an interior pixel and kClear on the outer ring. The
            // coordinate test on the next line tells them apart, so rows is only read for x and y
            // from 2 to n - 3.
            QRgb want = framePixel(n, x, y);
            if (want == 0 && x >= 2 && x <= n - 3 && y >= 2 && y <= n - 3)
                want = rows[y];
            QRgb got = argb.pixel(x, y);
            // A fully transparent pixel can carry any red, green and blue, so only its alpha
            // counts and it is reduced to kClear.
            if (qAlpha(got) == 0)
                got = kClear;
            ASSERT_EQ(got, want) << name << " at x " << x << ", y " << y;
        }
}

// Goes from name to handle to resource to image, and gives nullptr when there is no resource or
// the index is past its last image. The pointer refers to the resource's own list and is not a
// copy.
const QImage* imageOf(const char* name, std::size_t index = 0)
{
    const IconResource* icon = iconResource(LoadIconA(HInstance, name));
    return icon && index < icon->images.size() ? &icon->images[index] : nullptr;
}

class TrayIconImagesTest : public ::testing::Test {
protected:
    // Runs once before the first test of this fixture, because LoadIconA can find the program's
    // icons by name only after they are registered.
    static void SetUpTestSuite() { RegisterProgramResources(); }
};

TEST_F(TrayIconImagesTest, EveryLevelIconHasItsLitRowsInItsStyleColours)
{
    const struct {
        char letter;
        QRgb unlit;
        QRgb bands[3]; // lit colour of rows 2..5, 6..9, 10..13
    } styles[] = {{'L', kDarkGreen, {kLime, kLime, kLime}},
                  {'R', kBlue, {kCyan, kCyan, kCyan}},
                  {'S', kDarkGreen, {kRed, kYellow, kLime}}};
    for (const auto& style : styles) {
        for (int i = 0; i <= 10; ++i) {
            char name[16];
            // Letter L with i = 5 gives "LEVEL050". The longest name has 8 characters and its
            // terminator, well within the 16 bytes.
            std::snprintf(name, sizeof name, "%cEVEL%03d", style.letter, i * 10);
            QRgb rows[16] = {};
            int lit = 0;
            for (int y = 2; y <= 13; ++y) {
                // The check on kLitRows is needed for level 0: its top row is stored as 0, so the
                // comparison with y alone would light every row.
                const bool isLit = kLitRows[i] > 0 && y >= kTopLitRow[i];
                // The division picks the band: rows 2 to 5 give 0, rows 6 to 9 give 1 and rows 10
                // to 13 give 2. Row 9 is (9 - 2) / 4 = 1, yellow in style S.
                rows[y] = isLit ? style.bands[(y - 2) / 4] : style.unlit;
                lit += isLit;
            }
            ASSERT_EQ(lit, kLitRows[i]) << name; // the two tables agree
            const IconResource* icon = iconResource(LoadIconA(HInstance, name));
            ASSERT_NE(icon, nullptr) << name;
            ASSERT_EQ(icon->images.size(), 1u) << name;
            expectGauge(icon->images[0], 16, rows, name);
        }
    }
}

TEST(IconStyles, EachStyleValueNamesItsRowAndAnyOtherTheTrafficLight)
{
    const struct {
        std::int32_t value;
        char letter;
        const char* caption;
    } cases[] = {{0, 'L', "Green"},
                 {1, 'R', "Blue"},
                 {2, 'S', "Traffic Light"},
                 {3, 'S', "Traffic Light"},
                 {7, 'S', "Traffic Light"},
                 {-1, 'S', "Traffic Light"},
                 {INT32_MIN, 'S', "Traffic Light"},
                 {INT32_MAX, 'S', "Traffic Light"}};
    for (const auto& c : cases) {
        const resources::IconStyle& style = resources::IconStyleAt(c.value);
        EXPECT_EQ(style.letter, c.letter) << c.value;
        EXPECT_STREQ(style.caption, c.caption) << c.value;
    }
    EXPECT_EQ(resources::IconStyles().size(), 3u);
}

TEST_F(TrayIconImagesTest, TrafficLightBandsAtFortyAndEighty)
{
    const QImage* forty = imageOf("SEVEL040");
    const QImage* eighty = imageOf("SEVEL080");
    ASSERT_TRUE(forty && eighty);
    // Level 40 lights 5 rows from row 9 down: row 8 is unlit, row 9 is the last of the yellow band
    // and row 10 the first of the lime one. Level 80 starts at row 4, so only rows 4 and 5 are
    // red.
    EXPECT_EQ(forty->pixel(5, 8), kDarkGreen);
    EXPECT_EQ(forty->pixel(5, 9), kYellow);
    EXPECT_EQ(forty->pixel(5, 10), kLime);
    EXPECT_EQ(eighty->pixel(5, 3), kDarkGreen);
    EXPECT_EQ(eighty->pixel(5, 4), kRed);
    EXPECT_EQ(eighty->pixel(5, 5), kRed);
    EXPECT_EQ(eighty->pixel(5, 6), kYellow);
    EXPECT_EQ(eighty->pixel(5, 13), kLime);
}

TEST_F(TrayIconImagesTest, LowTrafficLightLevelsEqualTheGreenOnes)
{
    // Up to level 30 at most 4 rows are lit, rows 10 to 13. These are lime in both styles and the
    // unlit colour is the same, so the images match. Level 40 would add a yellow row.
    for (const char* level : {"000", "010", "020", "030"}) {
        const QImage* s = imageOf((std::string("SEVEL") + level).c_str());
        const QImage* l = imageOf((std::string("LEVEL") + level).c_str());
        ASSERT_TRUE(s && l);
        EXPECT_EQ(*s, *l) << level;
    }
}

TEST_F(TrayIconImagesTest, MainIconHasTheHalfGaugeAtSixteenAndThirtyTwo)
{
    const IconResource* main = iconResource(LoadIconA(HInstance, "MAINICON"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->images.size(), 2u);
    EXPECT_EQ(main->images[0], *imageOf("LEVEL050"));

    QRgb rows[32] = {};
    // The 32-pixel interior is rows 2 to 29. Rows 2 to 14 are 13 unlit rows and rows 15 to 29 are
    // 15 lit ones, so it is not the small gauge doubled.
    for (int y = 2; y <= 14; ++y)
        rows[y] = kDarkGreen;
    for (int y = 15; y <= 29; ++y)
        rows[y] = kLime;
    expectGauge(main->images[1], 32, rows, "MAINICON 32");
}

TEST_F(TrayIconImagesTest, DefIconIsTheHalfGauge)
{
    const IconResource* def = iconResource(LoadIconA(HInstance, "DEFICON"));
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(def->images.size(), 1u);
    EXPECT_EQ(def->images[0], *imageOf("LEVEL050"));
}

TEST_F(TrayIconImagesTest, NamesOutsideTheSetNameNoImage)
{
    // Each name misses the set in its own way: a level between two tens, one above 100, too many
    // or too few digits, or a letter that no style has.
    for (const char* name :
         {"LEVEL045", "LEVEL110", "LEVEL1000", "XEVEL050", "LEVEL05", "", "TEVEL050"})
        EXPECT_EQ(LoadIconA(HInstance, name), 0u) << name;
    EXPECT_EQ(LoadIconA(HInstance, nullptr), 0u);
    EXPECT_EQ(LoadIconA(0, "LEVEL050"), 0u); // only the program's own module holds them
}

} // namespace
