// The icons the program hands to Qt, read back the way Qt's StatusNotifierItem and window
// icon code reads them: every size in availableSizes(), drawn by pixmap(size). A host that
// takes the entry nearest to its slot must find one of that size, a whole-multiple copy of
// the drawing centred on transparency.

#include "platform/api/Resources.h"
#include "platform/forms/IconEngine.h"
#include "resources/ProgramResources.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <string>

using namespace platform;

namespace {

// Empty when `out` is `in` enlarged k times (nearest neighbour) at (o, o) with transparent
// pixels everywhere else; otherwise where it is not.
std::string copyMismatch(const QImage& out, const QImage& in, int k, int o)
{
    const QImage got = out.convertToFormat(QImage::Format_ARGB32);
    const QImage src = in.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const int sx = x - o, sy = y - o;
            const bool inside = sx >= 0 && sy >= 0 && sx < src.width() * k && sy < src.height() * k;
            QRgb want = inside ? src.pixel(sx / k, sy / k) : 0u;
            QRgb have = got.pixel(x, y);
            if (qAlpha(want) == 0)
                want = 0;
            if (qAlpha(have) == 0)
                have = 0;
            if (have != want)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

class IconSizesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterProgramResources(); }
};

TEST_F(IconSizesTest, EveryCommonSizeIsAnEntryHoldingAWholeMultipleCentred)
{
    const HICON levelHandle = LoadIconA(HInstance, "LEVEL070");
    const HICON mainHandle = LoadIconA(HInstance, "MAINICON");
    ASSERT_NE(iconResource(levelHandle), nullptr);
    ASSERT_NE(iconResource(mainHandle), nullptr);
    const QImage level = iconResource(levelHandle)->images.at(0);
    const QImage mainSmall = iconResource(mainHandle)->images.at(0);
    const QImage mainLarge = iconResource(mainHandle)->images.at(1);
    ASSERT_EQ(level.size(), QSize(16, 16));
    ASSERT_EQ(mainLarge.size(), QSize(32, 32));
    const QIcon levelIcon = iconForHandle(levelHandle);
    const QIcon mainIcon = iconForHandle(mainHandle);
    const QList<QSize> levelSizes = levelIcon.availableSizes();
    const QList<QSize> mainSizes = mainIcon.availableSizes();

    // The tray gauge is 16 px; the application icon also has a 32 px drawing, which wins
    // where it covers as much as the 16 px one.
    const struct {
        int size, k, offset;
        bool mainLargeImage;
        int mainK, mainOffset;
    } cases[] = {{16, 1, 0, false, 1, 0}, {20, 1, 2, false, 1, 2}, {22, 1, 3, false, 1, 3},
                 {24, 1, 4, false, 1, 4}, {32, 2, 0, true, 1, 0},  {40, 2, 4, true, 1, 4},
                 {44, 2, 6, true, 1, 6},  {48, 3, 0, false, 3, 0}, {64, 4, 0, true, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const QSize size(c.size, c.size);
        EXPECT_TRUE(levelSizes.contains(size));
        EXPECT_TRUE(mainSizes.contains(size));

        const QImage tray = levelIcon.pixmap(size).toImage();
        ASSERT_EQ(tray.size(), size);
        EXPECT_EQ(copyMismatch(tray, level, c.k, c.offset), "");

        const QImage app = mainIcon.pixmap(size).toImage();
        ASSERT_EQ(app.size(), size);
        EXPECT_EQ(
            copyMismatch(app, c.mainLargeImage ? mainLarge : mainSmall, c.mainK, c.mainOffset), "");
    }
}

TEST_F(IconSizesTest, NoSizeBelowTheSmallestDrawingIsOffered)
{
    // Offered smaller sizes would be shrunk, and a host would pick them for small slots.
    for (const char* name : {"LEVEL000", "MAINICON", "DEFICON"}) {
        SCOPED_TRACE(name);
        const QList<QSize> sizes = iconForHandle(LoadIconA(HInstance, name)).availableSizes();
        ASSERT_FALSE(sizes.isEmpty());
        for (const QSize& size : sizes) {
            EXPECT_EQ(size.width(), size.height());
            EXPECT_GE(size.width(), 16);
        }
    }
}

} // namespace
