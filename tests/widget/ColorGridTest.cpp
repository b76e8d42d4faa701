// The 16-colour picker: cell geometry, mouse roles and drags, kept out-of-range indexes,
// the pixels of a cell with each marker, and which cells a change repaints.

#include "platform/forms/ColorGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPixmap>

#include <set>

using namespace platform;

namespace {

// Each test starts from the same picker: 8 columns by 2 rows in 304 x 40, so cells are 38 x 20,
// with foreground on cell 9 and background on cell 15. Many expected coordinates and repaint
// regions below are worked out from these values, so changing them here breaks those tests.
class ColorGridTest : public ::testing::Test {
protected:
    ColorGridTest() : grid(&window)
    {
        // Large enough to hold the whole grid, whose far corner lies at 16 + 304 = 320 by 21 + 40
        // = 61, so the parent clips no cell when the window is shown.
        window.resize(400, 100);
        grid.SetGridOrdering(TGridOrdering::go8x2);
        grid.SetBounds(16, 21, 304, 40);
        grid.SetForegroundIndex(9);
        grid.SetBackgroundIndex(15);
    }

    // Delivers the event straight to the grid, so the window need not be shown and the position
    // may lie outside the widget. The handler has finished when sendEvent returns, so a test can
    // read the indexes at once.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), QPointF(grid.mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&grid, &event);
    }
    void press(QPoint at, Qt::MouseButton button)
    {
        mouse(QEvent::MouseButtonPress, at, button, button);
    }
    // In Qt a move event names no causing button; a drag shows only in the set of held buttons.
    void move(QPoint at, Qt::MouseButton held) { mouse(QEvent::MouseMove, at, Qt::NoButton, held); }
    void release(QPoint at, Qt::MouseButton button)
    {
        // The held set of a release no longer contains the released button.
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    void click(int cell, Qt::MouseButton button)
    {
        const QPoint at = grid.CellRect(cell).center();
        press(at, button);
        release(at, button);
    }

    QImage render() { return grid.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Declared before the grid, so it is built first as the parent and destroyed last. The grid
    // goes first and detaches itself, which keeps the window from deleting a member.
    QWidget window;
    TColorGrid grid;
};

// A TColor holds red in its lowest byte and blue in its third, so 0x800000 becomes QColor(0, 0,
// 128), navy.
QColor qcolor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The colours found inside a cell, within its 3-pixel frame.
std::set<QRgb> interiorColors(const QImage& image, QRect cell)
{
    std::set<QRgb> colors;
    // A 38 x 20 cell leaves 32 x 14 pixels. QRect's right and bottom are the last pixels inside,
    // hence the <= in the loops.
    const QRect inside = cell.adjusted(3, 3, -3, -3);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colors.insert(image.pixel(x, y) | 0xFF000000u);
    return colors;
}

// Bounding box of the pixels of one colour inside a cell.
QRect pixelsOf(const QImage& image, QRect cell, QColor color)
{
    // Starts null, and uniting a null rectangle with another gives the other, so the first match
    // sets the box. With no match the width stays 0, which fails a minimum width check.
    QRect box;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (image.pixel(x, y) == color.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST_F(ColorGridTest, TrimsItsSizeToWholeCellsInEightColumnsAndTwoRows)
{
    EXPECT_EQ(grid.geometry(), QRect(16, 21, 304, 40));
    EXPECT_EQ(grid.CellRect(0), QRect(0, 0, 38, 20));
    EXPECT_EQ(grid.CellRect(7), QRect(266, 0, 38, 20));
    // Cell 12 is column 4 of the lower row, so it starts at 4 x 38 = 152 and 20.
    EXPECT_EQ(grid.CellRect(12), QRect(152, 20, 38, 20));
    EXPECT_TRUE(grid.CellRect(16).isEmpty());
    EXPECT_TRUE(grid.CellRect(-1).isEmpty());
    // 243 div 8 = 30 and 33 div 2 = 16, so the size shrinks to 240 x 32 while the position stays.
    grid.SetBounds(13, 17, 243, 33); // the form data at 96 ppi
    EXPECT_EQ(grid.geometry(), QRect(13, 17, 240, 32));
    EXPECT_EQ(grid.CellRect(15), QRect(210, 16, 30, 16));
}

TEST_F(ColorGridTest, ShowsTheSixteenStandardColoursInOrder)
{
    const QImage image = render();
    const TColor expected[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                 0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const QRect cell = grid.CellRect(i);
        // Four pixels in is past the 3-pixel frame and clear of the centred marker text, so the
        // marked cells 9 and 15 also show their plain colour here.
        EXPECT_EQ(image.pixel(cell.left() + 4, cell.top() + 4), qcolor(expected[i]).rgb()) << i;
        EXPECT_EQ(TColorGrid::CellColor(i), expected[i]) << i;
    }
}

TEST_F(ColorGridTest, LeftButtonPicksForegroundOtherButtonsBackground)
{
    click(12, Qt::LeftButton);
    click(0, Qt::RightButton);
    EXPECT_EQ(grid.ForegroundIndex(), 12);
    EXPECT_EQ(grid.BackgroundIndex(), 0);
    click(5, Qt::MiddleButton);
    EXPECT_EQ(grid.BackgroundIndex(), 5);
    EXPECT_EQ(grid.ForegroundIndex(), 12);
}

TEST_F(ColorGridTest, ThePointerIsClampedToThePicker)
{
    struct Case {
        QPoint at;
        int cell;
    };
    // The table covers both sides of cell edges and points beyond each side. For example, (304, 5)
    // is clamped to x = 303, and 303 div 38 = 7 in the upper row; (38, 20) is the first pixel of
    // column 1 in the lower row, cell 8 + 1 = 9.
    for (const Case& c :
         {Case {{-10, -10}, 0}, Case {{1000, 1000}, 15}, Case {{304, 5}, 7}, Case {{303, 39}, 15},
          Case {{37, 19}, 0}, Case {{38, 20}, 9}, Case {{100, -500}, 2}, Case {{-1, 25}, 8}}) {
        press(c.at, Qt::LeftButton);
        release(c.at, Qt::LeftButton);
        EXPECT_EQ(grid.ForegroundIndex(), c.cell) << c.at.x() << "," << c.at.y();
    }
}

TEST_F(ColorGridTest, DraggingSweepsTheRoleUntilTheButtonIsReleased)
{
    press(grid.CellRect(1).center(), Qt::LeftButton);
    EXPECT_EQ(grid.ForegroundIndex(), 1);
    move(grid.CellRect(2).center(), Qt::LeftButton);
    EXPECT_EQ(grid.ForegroundIndex(), 2);
    move(grid.CellRect(11).center(), Qt::LeftButton);
    EXPECT_EQ(grid.ForegroundIndex(), 11);
    // x is clamped to column 0 while y = 30 stays in the lower row, which gives cell 8.
    move({-40, 30}, Qt::LeftButton); // outside, left of the lower row
    EXPECT_EQ(grid.ForegroundIndex(), 8);
    EXPECT_EQ(grid.BackgroundIndex(), 15);
    release({-40, 30}, Qt::LeftButton);
    move(grid.CellRect(6).center(), Qt::NoButton);
    EXPECT_EQ(grid.ForegroundIndex(), 8);

    // A right drag sweeps the background, and another button during it changes nothing.
    press(grid.CellRect(3).center(), Qt::RightButton);
    move(grid.CellRect(4).center(), Qt::RightButton);
    // The left press must neither set the foreground nor end the right drag; the next move still
    // has to carry the background to cell 13.
    press(grid.CellRect(5).center(), Qt::LeftButton);
    EXPECT_EQ(grid.ForegroundIndex(), 8);
    move(grid.CellRect(13).center(), Qt::RightButton);
    release(grid.CellRect(13).center(), Qt::RightButton);
    EXPECT_EQ(grid.BackgroundIndex(), 13);
    EXPECT_EQ(grid.ForegroundIndex(), 8);
}

TEST_F(ColorGridTest, IndexesOutsideThePaletteAreKeptAndMarkNothing)
{
    // Neither value is wrapped or clamped: 33 must read back as 33, not as 1 or 15.
    grid.SetForegroundIndex(33);
    grid.SetBackgroundIndex(-4);
    EXPECT_EQ(grid.ForegroundIndex(), 33);
    EXPECT_EQ(grid.BackgroundIndex(), -4);
    const QImage image = render();
    for (int i = 0; i < 16; ++i) {
        const QRect cell = grid.CellRect(i);
        EXPECT_EQ(interiorColors(image, cell).size(), 1u) << "cell " << i << " is marked";
    }
    // A pick replaces only its own role, so the background outside the palette survives a left
    // click.
    click(3, Qt::LeftButton);
    EXPECT_EQ(grid.ForegroundIndex(), 3);
    EXPECT_EQ(grid.BackgroundIndex(), -4);
}

TEST_F(ColorGridTest, CellPixelsWithEachMarker)
{
    // Cell 4 (navy) gets yellow markers; cell 7 (silver) black ones.
    struct Case {
        int cell;
        int foreground, background;
        // An invalid colour stands for a cell that must carry no marker.
        QColor marker;
    };
    const QPalette colors = grid.palette();
    std::vector<QImage> interiors;
    // The first three cases mark the same cell as foreground, background and both. Their order
    // matters, because the comparisons at the end use them by position.
    for (const Case& c : {Case {4, 4, 15, QColor(255, 255, 0)}, Case {4, 9, 4, QColor(255, 255, 0)},
                          Case {4, 4, 4, QColor(255, 255, 0)}, Case {4, 9, 15, QColor()},
                          Case {7, 7, 7, QColor(0, 0, 0)}}) {
        grid.SetForegroundIndex(c.foreground);
        grid.SetBackgroundIndex(c.background);
        const QImage image = render();
        const QRect cell = grid.CellRect(c.cell);
        // These are the cell's outermost pixels, as right and bottom are inclusive.
        const int x0 = cell.left(), y0 = cell.top(), x1 = cell.right(), y1 = cell.bottom();
        SCOPED_TRACE(testing::Message()
                     << "cell " << c.cell << " fg " << c.foreground << " bg " << c.background);
        // Face ring, then two rings of shadow (top, left) and highlight (bottom, right).
        EXPECT_EQ(image.pixel(x0, y0), colors.color(QPalette::Button).rgb());
        EXPECT_EQ(image.pixel(x1, y1), colors.color(QPalette::Button).rgb());
        EXPECT_EQ(image.pixel(x0 + 10, y1), colors.color(QPalette::Button).rgb());
        for (int inset : {1, 2}) {
            // The sample points, 10 pixels along and 8 down, stay away from the corners where
            // shadow and highlight meet.
            EXPECT_EQ(image.pixel(x0 + 10, y0 + inset), colors.color(QPalette::Dark).rgb());
            EXPECT_EQ(image.pixel(x0 + inset, y0 + 8), colors.color(QPalette::Dark).rgb());
            EXPECT_EQ(image.pixel(x0 + 10, y1 - inset), colors.color(QPalette::Light).rgb());
            EXPECT_EQ(image.pixel(x1 - inset, y0 + 8), colors.color(QPalette::Light).rgb());
        }
        const QColor fill = qcolor(TColorGrid::CellColor(c.cell));
        EXPECT_EQ(image.pixel(x0 + 3, y0 + 3), fill.rgb());
        EXPECT_EQ(image.pixel(x1 - 3, y1 - 3), fill.rgb());
        // Smoothed text would add blended colours to this set, so the exact comparison also
        // requires markers drawn without antialiasing.
        const std::set<QRgb> inside = interiorColors(image, cell);
        if (!c.marker.isValid()) {
            EXPECT_EQ(inside, std::set<QRgb> {fill.rgb()});
        } else {
            // Only the cell colour and the marker colour, the text centred in the cell.
            EXPECT_EQ(inside, (std::set<QRgb> {fill.rgb(), c.marker.rgb()}));
            // The search is limited to the interior, so a frame pixel that happens to share the
            // marker's colour cannot widen the box.
            const QRect text = pixelsOf(image, cell.adjusted(3, 3, -3, -3), c.marker);
            EXPECT_GE(text.width(), 6);
            EXPECT_NEAR(text.center().x(), cell.center().x(), 2);
            EXPECT_NEAR(text.center().y(), cell.center().y(), 3);
        }
        // The whole cell is copied, but its frame and fill are the same in the first three cases,
        // so a difference can come only from the text.
        interiors.push_back(image.copy(cell));
    }
    // "FG", "BG" and "FB" are different texts.
    EXPECT_NE(interiors[0], interiors[1]);
    EXPECT_NE(interiors[0], interiors[2]);
    EXPECT_NE(interiors[1], interiors[2]);
}

TEST_F(ColorGridTest, AChangeRepaintsOnlyTheCellsItTouches)
{
    struct PaintSpy : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            // Returning false lets the grid go on to handle the paint event itself.
            return false;
        }
    } spy;
    window.show();
    // The first full paint is flushed before the spy is installed, otherwise it would cover every
    // cell.
    QApplication::processEvents();
    grid.installEventFilter(&spy);
    spy.painted = QRegion();

    grid.SetForegroundIndex(12);
    QApplication::processEvents();
    // The marker leaves cell 9 and arrives at cell 12, so both are repainted and nothing else.
    EXPECT_EQ(spy.painted, QRegion(grid.CellRect(9)) + grid.CellRect(12));

    spy.painted = QRegion();
    grid.SetForegroundIndex(12);
    // Setting 12 again adds no region, and 40 has no cell, so only cell 15, which loses its
    // marker, is repainted.
    grid.SetBackgroundIndex(40);
    QApplication::processEvents();
    EXPECT_EQ(spy.painted, QRegion(grid.CellRect(15)));
    grid.removeEventFilter(&spy);
}

TEST_F(ColorGridTest, IsNoTabStopAndAClickDoesNotFocusIt)
{
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    other.setFocus();
    EXPECT_EQ(grid.focusPolicy(), Qt::NoFocus);
    click(3, Qt::LeftButton);
    EXPECT_FALSE(grid.hasFocus());
    // The window remembers its focus child even while it is not the active window, so this holds
    // whether or not activation succeeded.
    EXPECT_EQ(window.focusWidget(), &other);
}
