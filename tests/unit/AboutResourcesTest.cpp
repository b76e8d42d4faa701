// The hand cursor and the About box's stored picture, pixel by pixel.

#include "platform/api/Resources.h"
#include "resources/AboutPicture.h"
#include "resources/HandCursor.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

namespace {

// Typed again from the drawing of the hand, row by row; '#' outline, '-' inside, ' ' clear.
const std::vector<std::string> kExpectedHand = {
    "     ##          ", "    #--#         ", "    #--#         ", "    #--#         ",
    "    #--#         ", "    #--####      ", "    #--#--####   ", "    #--#--#--##  ",
    "    #--#--#--#-# ", "### #--#--#--#--#", "#--##--------#--#", "#---#-----------#",
    " #--#-----------#", "  #-#-----------#", "  #-------------#", "   #------------#",
    "   #-----------# ", "    #----------# ", "    #----------# ", "     #--------#  ",
    "     #--------#  ", "     ##########  ",
};

// The drawing is 17 columns by 22 rows in a 32 x 32 image; any pixel beyond it, such as (17, 0) or
// (0, 22), is expected clear. The row test must come first, since the column test already indexes
// the row.
char expectedHandPixel(int x, int y)
{
    if (y < static_cast<int>(kExpectedHand.size()) && x < static_cast<int>(kExpectedHand[y].size()))
        return kExpectedHand[y][x];
    return ' ';
}

// Accepts just three exact pixels: fully clear, opaque black and opaque white. Anything else, such
// as a half-transparent edge, becomes '?', which the drawing never uses, so the comparison fails.
char classify(QRgb pixel)
{
    if (qAlpha(pixel) == 0)
        return ' ';
    if (qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) == 0x000000)
        return '#';
    if (qAlpha(pixel) == 255 && (pixel & 0xFFFFFF) == 0xFFFFFF)
        return '-';
    return '?';
}

TEST(HandCursor, EveryPixelMatchesTheDrawingAndTheRestIsClear)
{
    const QImage image = resources::HandCursorImage();
    // Stops the test on a wrong size, before the loops read pixels that might not exist.
    ASSERT_EQ(image.size(), QSize(32, 32));
    ASSERT_TRUE(image.hasAlphaChannel());
    int outline = 0;
    int inside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const char want = expectedHandPixel(x, y);
            EXPECT_EQ(classify(image.pixel(x, y)), want) << "at (" << x << ", " << y << ")";
            // Adds 1 for a match. The totals are taken from the table, not the image: 77 and 158
            // leave 789 of the 1024 pixels clear.
            outline += want == '#';
            inside += want == '-';
        }
    // Guards the expected table itself against a lost row.
    EXPECT_EQ(outline, 77);
    EXPECT_EQ(inside, 158);
}

TEST(HandCursor, IsLoadedByNameWithTheFingertipAsHotSpot)
{
    // Has to run before the lookups by name below.
    resources::RegisterCursorResources();
    const platform::HCURSOR handle = platform::LoadCursorA(platform::HInstance, "HAND");
    ASSERT_NE(handle, 0u);
    // The lookup ignores letter case and must give the same handle, not a second cursor.
    EXPECT_EQ(platform::LoadCursorA(platform::HInstance, "hand"), handle);
    const platform::CursorResource* cursor = platform::cursorResource(handle);
    // Fatal on failure, because the lines below follow the pointer.
    ASSERT_NE(cursor, nullptr);
    // Column 5 of row 0 is the first '#' in the drawing.
    EXPECT_EQ(cursor->hotX, 5);
    EXPECT_EQ(cursor->hotY, 0);
    EXPECT_EQ(cursor->image, resources::HandCursorImage());
    // The hot spot is on the finger's outline, not in the clear.
    EXPECT_EQ(classify(cursor->image.pixel(cursor->hotX, cursor->hotY)), '#');

    // Registering again keeps the handle.
    resources::RegisterCursorResources();
    EXPECT_EQ(platform::LoadCursorA(platform::HInstance, "HAND"), handle);
}

// The outer ring is white along the top and left and gray along the right and bottom; the inner
// ring has the two swapped. The square fills what remains: 64 less 2 on either side is 60, so it
// spans 2 to 61.
TEST(AboutPicture, StoredPictureIsAGreenSquareInATwoPixelFrame)
{
    const QImage picture = resources::AboutMeterPicture();
    ASSERT_EQ(picture.size(), QSize(64, 64));
    const QRgb white = qRgb(255, 255, 255);
    const QRgb gray = qRgb(128, 128, 128);
    const QRgb green = qRgb(0, 128, 0);

    struct Case {
        int x, y;
        QRgb colour;
        const char* what;
    };
    // Points are chosen where a ring changes colour, on both sides of the change: (62, 0) is still
    // white and (63, 0) already gray. An edge drawn one pixel too long or too short shows up
    // there.
    const Case cases[] = {
        {0, 0, white, "outer top-left corner"},    {62, 0, white, "row 0 runs to x 62"},
        {63, 0, gray, "column 63 at the top"},     {0, 62, white, "column 0 runs to y 62"},
        {0, 63, gray, "row 63 at the left"},       {63, 63, gray, "bottom-right corner"},
        {1, 1, gray, "inner top-left corner"},     {61, 1, gray, "row 1 runs to x 61"},
        {62, 1, white, "column 62 starts at y 1"}, {1, 61, gray, "column 1 runs to y 61"},
        {1, 62, white, "row 62 at x 1"},           {62, 62, white, "inner bottom-right corner"},
        {2, 2, green, "square's top-left"},        {61, 61, green, "square's bottom-right"},
        {61, 2, green, "square's top-right"},      {2, 61, green, "square's bottom-left"},
        {30, 30, green, "square's middle"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(picture.pixel(c.x, c.y), c.colour) << c.what;

    // Counted over the whole picture: two rings of each light and the 60 x 60 square.
    int greens = 0;
    // The sampled points could miss a hole or a stray green pixel; the total of 3600 catches
    // either one on its own.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            greens += picture.pixel(x, y) == green;
    EXPECT_EQ(greens, 60 * 60);
}

} // namespace
