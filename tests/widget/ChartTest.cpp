// The chart surface and the load graph drawn on it, checked pixel by pixel.

#include "app/Graphic.h"
#include "app/Main.h"
#include "platform/base/Backend.h"
#include "platform/base/Exceptions.h"
#include "platform/forms/Graphics.h"
#include "support/FakeBackends.h"

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

constexpr TColor kBack = 0xFFFFFF;
constexpr TColor kFore = 0x0000FF;
constexpr TColor kGrid = 0x000000;

// Rows of one surface column as letters: B background, F foreground, G grid, . other.
std::string column(TCanvas& canvas, int x, int height)
{
    std::string s;
    for (int y = 0; y < height; ++y) {
        const TColor c = canvas.Pixel(x, y);
        s += c == kBack ? 'B' : c == kFore ? 'F' : c == kGrid ? 'G' : '.';
    }
    return s;
}

std::string expectedColumn(int height, int idleRows, std::initializer_list<int> gridRows)
{
    std::string s;
    for (int y = 0; y < height; ++y)
        s += y < idleRows ? 'B' : 'F';
    for (int g : gridRows)
        if (g >= 0 && g < height)
            s[static_cast<std::size_t>(g)] = 'G';
    return s;
}

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FirstResizePending = true;
        m_form1 = std::make_unique<TForm1>();
        Form1 = m_form1.get();
        Form1->GraphForeColor = kFore;
        Form1->GraphBackColor = kBack;
        Form1->GridLineColor = kGrid;
        Form1->GraphMid = 32;
        Form1->SpanText = "181";
        m_form2 = std::make_unique<TForm2>();
        Form2 = m_form2.get();
        // The default client area, set before the panel has a window: no resize notice.
        Form2->SetClientWidth(364);
        Form2->SetClientHeight(67);
    }

    void TearDown() override
    {
        m_form2.reset();
        m_form1.reset();
        FirstResizePending = true;
    }

    void sample(std::int32_t load)
    {
        Form1->LastUsage = load;
        Form1->UpdateGraph();
    }

    TBitmap& surface() { return Form2->Image1->Bitmap(); }
    TCanvas& canvas() { return surface().Canvas(); }

    // The window shown once, so the panel has had its first resize notice.
    void realise()
    {
        Form2->Show();
        Form2->Hide();
        ASSERT_FALSE(FirstResizePending);
    }

    FakeBackends m_fakes;
    FakeWindowing& m_windowing = m_fakes.windowing;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
};

TEST_F(ChartTest, WorkedExampleDrawsTheNewestColumnGridAndCaption)
{
    ASSERT_EQ(Form2->Image1->Width(), 362);
    ASSERT_EQ(Form2->Image1->Height(), 65);
    sample(37);

    EXPECT_EQ(Form2->Caption(), "[181s]  -  CPU Usage: 37 %");
    ASSERT_EQ(surface().Width(), 364);
    ASSERT_EQ(surface().Height(), 67);
    // (65 x 63) div 100 = 40 idle rows, then 25 load rows; grid on 32, 16 and 48.
    EXPECT_EQ(column(canvas(), 361, 65), expectedColumn(65, 40, {16, 32, 48}));
    // Older columns: the white of a new surface, crossed by the grid.
    EXPECT_EQ(column(canvas(), 0, 65), expectedColumn(65, 65, {16, 32, 48}));
    EXPECT_EQ(column(canvas(), 360, 65), expectedColumn(65, 65, {16, 32, 48}));
    // The two extra columns and rows of the surface are never drawn.
    for (int x : {362, 363})
        for (int y = 0; y < 67; ++y)
            ASSERT_EQ(canvas().Pixel(x, y), kBack) << x << "," << y;
    for (int y : {65, 66})
        for (int x = 0; x < 364; ++x)
            ASSERT_EQ(canvas().Pixel(x, y), kBack) << x << "," << y;
}

TEST_F(ChartTest, ColumnSplitForEachLoad)
{
    Form1->GraphMid = 0; // all grid lines on row 0, out of the way
    struct Case {
        std::int32_t load;
        int idleRows;
    };
    for (const Case c : {Case {0, 65}, Case {1, 64}, Case {50, 32}, Case {99, 0}, Case {100, 0},
                         Case {101, 0}, Case {250, 0}, Case {-1, 65}, Case {-300, 65}}) {
        sample(c.load);
        EXPECT_EQ(column(canvas(), 361, 65), expectedColumn(65, c.idleRows, {0}))
            << "load " << c.load;
        EXPECT_EQ(Form2->Caption(), "[181s]  -  CPU Usage: " + std::to_string(c.load) + " %");
    }
}

TEST_F(ChartTest, EachSampleScrollsOneColumnLeft)
{
    Form1->GraphMid = 0;
    sample(0);
    sample(100);
    sample(50);
    EXPECT_EQ(column(canvas(), 359, 65), expectedColumn(65, 65, {0}));
    EXPECT_EQ(column(canvas(), 360, 65), expectedColumn(65, 0, {0}));
    EXPECT_EQ(column(canvas(), 361, 65), expectedColumn(65, 32, {0}));

    // 360 samples later the first has fallen off the left edge.
    for (int i = 0; i < 360; ++i)
        sample(25);
    EXPECT_EQ(column(canvas(), 0, 65), expectedColumn(65, 0, {0}));
    EXPECT_EQ(column(canvas(), 1, 65), expectedColumn(65, 32, {0}));
    EXPECT_EQ(column(canvas(), 2, 65), expectedColumn(65, 48, {0}));
}

TEST_F(ChartTest, FirstResizeNoticeChangesNothing)
{
    sample(80);
    const QImage before = surface().Image().copy();
    Form2->Show(); // the panel's first notice
    EXPECT_FALSE(FirstResizePending);
    EXPECT_EQ(Form1->GraphMid, 32);
    EXPECT_EQ(surface().Image(), before);
    Form2->Hide();
}

TEST_F(ChartTest, ResizeClearsWithoutGridAndResetsMiddleLine)
{
    realise();
    for (int i = 0; i < 10; ++i)
        sample(70);

    Form2->SetClientHeight(102); // image height 100
    EXPECT_EQ(Form1->GraphMid, 50);
    // The old surface is not resized; what the new image area covers is background.
    ASSERT_EQ(surface().Height(), 67);
    for (int x = 0; x < 362; ++x)
        ASSERT_EQ(column(canvas(), x, 67), std::string(67, 'B')) << x;

    sample(100);
    ASSERT_EQ(surface().Height(), 102);
    // Grown rows take the background, the fill colour of the clear.
    EXPECT_EQ(column(canvas(), 100, 100), expectedColumn(100, 100, {50, 25, 75}));
    EXPECT_EQ(column(canvas(), 361, 100), expectedColumn(100, 0, {50, 25, 75}));
    EXPECT_EQ(canvas().Pixel(363, 101), kBack);

    Form2->SetClientHeight(3); // image height 1
    EXPECT_EQ(Form1->GraphMid, 0);
    sample(0);
    EXPECT_EQ(canvas().Pixel(361, 0), kGrid);
    EXPECT_EQ(canvas().Pixel(0, 0), kGrid);
}

TEST_F(ChartTest, ResizeWithoutSurfaceCreatesOneOfTheImageSize)
{
    realise();
    ASSERT_FALSE(Form2->Image1->HasBitmap());
    Form1->GraphBackColor = 0x00FF00;
    Form2->SetClientWidth(200);
    ASSERT_TRUE(Form2->Image1->HasBitmap());
    EXPECT_EQ(surface().Width(), 198);
    EXPECT_EQ(surface().Height(), 65);
    EXPECT_EQ(canvas().Pixel(197, 64), 0x00FF00);
    // The next sample grows it to the panel's size in the background colour.
    sample(0);
    EXPECT_EQ(surface().Width(), 200);
    EXPECT_EQ(canvas().Pixel(199, 66), 0x00FF00);
}

TEST_F(ChartTest, ColourChangeAffectsLaterColumnsAndTheWholeGrid)
{
    sample(100);
    Form1->GraphForeColor = 0xFF0000;
    Form1->GridLineColor = 0xFFFFFF;
    sample(100);
    // The earlier column keeps its red; the new one is blue.
    EXPECT_EQ(canvas().Pixel(360, 60), kFore);
    EXPECT_EQ(canvas().Pixel(361, 60), 0xFF0000);
    // The grid takes the new colour along the full width at once.
    for (int x = 0; x < 362; ++x)
        ASSERT_EQ(canvas().Pixel(x, 48), 0xFFFFFF) << x;
    EXPECT_EQ(canvas().Pixel(362, 48), kBack);
}

TEST_F(ChartTest, CaptionTextIsCutAfterTheLabelAt255)
{
    Form1->SpanText = std::string(250, '9');
    sample(5);
    const std::string head = ("[" + std::string(250, '9') + "s]  -  CPU Usage: ").substr(0, 255);
    EXPECT_EQ(Form2->Caption(), head + "5 %");
}

TEST_F(ChartTest, OverflowEndsTheDrawingWithTheIntegerError)
{
    sample(10);
    Form1->LastUsage = INT32_MIN;
    EXPECT_THROW(Form1->UpdateGraph(), EIntOverflow);
    Form1->LastUsage = -100000000; // 65 x 100000100 overflows
    EXPECT_THROW(Form1->UpdateGraph(), EIntOverflow);
}

TEST_F(ChartTest, ShownImageFollowsTheSurface)
{
    // What the window shows (its backing store on the offscreen platform) must match the
    // surface after scrolled samples, including ones drawn before a repaint could happen.
    Form2->move(0, 0);
    Form2->Show();
    for (int i = 0; i < 40; ++i) {
        sample((i * 37) % 101);
        if (i % 3 == 0)
            QCoreApplication::processEvents();
    }
    Form2->Hide();
    for (int i = 0; i < 5; ++i)
        sample(90); // drawn while hidden
    Form2->Show();
    for (int i = 0; i < 5; ++i)
        sample(i * 20);
    QCoreApplication::processEvents();

    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shown =
        screen->grabWindow(Form2->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shown.width(), 364);
    const QImage& pixels = surface().Image();
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 362; ++x)
            ASSERT_EQ(shown.pixel(x + 1, y + 1), pixels.pixel(x, y)) << x << "," << y;
    Form2->Hide();
}

TEST_F(ChartTest, OnATwiceDenseScreenEveryPixelIsATwoByTwoBlock)
{
    // At 192 dpi the window is drawn at a device-pixel ratio of 2: each surface pixel and
    // each bevel line must become exactly two device pixels each way, never smoothed and
    // never a one-pixel line beside a gap.
    realise();
    for (int i = 0; i < 40; ++i)
        sample((i * 37) % 101);
    QImage shown(2 * 364, 2 * 67, QImage::Format_RGB32);
    shown.setDevicePixelRatio(2);
    shown.fill(Qt::magenta);
    Form2->render(&shown);

    const QImage& pixels = surface().Image();
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 362; ++x)
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(shown.pixel(2 * (x + 1) + d % 2, 2 * (y + 1) + d / 2), pixels.pixel(x, y))
                    << x << "," << y;
    const QRgb dark = ColorToRGB(clBtnShadow) | 0xFF000000u;
    const QRgb light = ColorToRGB(clBtnHighlight) | 0xFF000000u;
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(shown.pixel(300, d), dark) << "top row " << d;
        EXPECT_EQ(shown.pixel(d, 60), dark) << "left column " << d;
        EXPECT_EQ(shown.pixel(300, 2 * 67 - 1 - d), light) << "bottom row " << d;
        EXPECT_EQ(shown.pixel(2 * 364 - 1 - d, 60), light) << "right column " << d;
    }
}

// Collects the regions of the paint events a widget receives.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(ChartTest, ShownSampleRepaintsOnlyTheNewColumn)
{
    // The shown pixels are moved, not repainted: a sample repaints the uncovered column,
    // never the body of the chart, nor the grid rows the move already brought.
    Form2->move(0, 0);
    Form2->Show();
    sample(50);
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    Form2->Image1->installEventFilter(&recorder);
    sample(50);
    QCoreApplication::processEvents();
    Form2->Image1->removeEventFilter(&recorder);
    Form2->Hide();

    const QRegion& painted = recorder.painted;
    EXPECT_TRUE(painted.contains(QPoint(361, 10))) << "the new column was not repainted";
    EXPECT_TRUE(painted.contains(QPoint(361, 32))) << "the new column's grid point";
    for (const QPoint body : {QPoint(0, 10), QPoint(100, 10), QPoint(200, 40), QPoint(359, 60),
                              QPoint(100, 32), QPoint(360, 32)})
        EXPECT_FALSE(painted.contains(body)) << "repainted " << body.x() << "," << body.y();
}

TEST(ChartSpanText, SecondsForEachInterval)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {50, "18"}, {100, "36"}, {250, "90"}, {500, "181"}, {1000, "362"}, {2000, "724"}};
    for (const auto& [interval, text] : cases)
        EXPECT_EQ(ChartSpanText(362, interval), text) << interval;
    EXPECT_EQ(ChartSpanText(1, 999), "0");
    EXPECT_THROW(ChartSpanText(3000000, 2000), EIntOverflow);
}

TEST(Bitmap, GrowthKeepsPixelsAndFillsWithTheLastFillColour)
{
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetWidth(4);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetHeight(3);
    ASSERT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.Canvas().Pixel(3, 2), clWhite); // a new surface is white

    bitmap.Canvas().Brush().Color = clRed;
    bitmap.Canvas().FillRect(Rect(0, 0, 1, 1));
    bitmap.Canvas().Brush().Color = clBlue; // a brush alone is no fill
    bitmap.SetWidth(6);
    bitmap.SetHeight(5);
    EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clRed);
    EXPECT_EQ(bitmap.Canvas().Pixel(3, 2), clWhite);
    EXPECT_EQ(bitmap.Canvas().Pixel(5, 0), clRed);
    EXPECT_EQ(bitmap.Canvas().Pixel(0, 4), clRed);

    bitmap.SetWidth(2); // shrinking keeps the top-left
    EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clRed);
    EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), clWhite);
    EXPECT_EQ(bitmap.Canvas().Pixel(2, 0), -1);

    int resizes = 0;
    TBitmap::Observer observer;
    observer.resized = [&] { ++resizes; };
    bitmap.SetObserver(observer);
    bitmap.SetWidth(2);
    bitmap.SetHeight(5);
    EXPECT_EQ(resizes, 0); // the same size is no change
}

TEST(Bitmap, ASurfaceTooLargeIsAnErrorAndTheOldOneStays)
{
    TBitmap bitmap(4, 3);
    bitmap.Canvas().Brush().Color = clRed;
    bitmap.Canvas().FillRect(Rect(0, 0, 4, 3));
    EXPECT_THROW(bitmap.SetWidth(40000), Exception) << "wider than any display";
    bitmap.SetWidth(20000);
    EXPECT_THROW(bitmap.SetHeight(20000), Exception) << "1.6 GB";
    EXPECT_EQ(bitmap.Width(), 20000);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Canvas().Pixel(3, 2), clRed);
    bitmap.SetWidth(5);
    bitmap.SetHeight(4);
    EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clRed) << "still a working surface";
}

TEST(Bitmap, LinesLeaveOutTheirEndPoint)
{
    TBitmap bitmap(6, 6);
    TCanvas& c = bitmap.Canvas();
    c.Pen().Color = clBlack;
    c.MoveTo(1, 0);
    c.LineTo(4, 0);
    c.MoveTo(4, 1);
    c.LineTo(1, 1); // backwards: 4, 3, 2
    c.MoveTo(5, 1);
    c.LineTo(5, 4);
    c.MoveTo(-3, 5);
    c.LineTo(100, 5); // clipped
    const auto row = [&](int y) {
        std::string s;
        for (int x = 0; x < 6; ++x)
            s += c.Pixel(x, y) == clBlack ? '#' : '.';
        return s;
    };
    EXPECT_EQ(row(0), ".###..");
    EXPECT_EQ(row(1), "..####");
    EXPECT_EQ(row(2), ".....#");
    EXPECT_EQ(row(3), ".....#");
    EXPECT_EQ(row(4), "......");
    EXPECT_EQ(row(5), "######");
}

// A chart scrolls its part of the surface left by one at every sample, far more often than
// the surface has room to scroll into; each time it must read as a plain copy, also where
// the surface reaches beyond the part scrolled (as the chart's does, by its panel's edge).
TEST(Bitmap, ScrollingLeftManyTimesIsAPlainCopyEachTime)
{
    struct Case {
        int width, height, scrolledWidth, scrolledHeight;
    };
    for (const Case k : {Case {10, 3, 10, 3}, Case {16, 10, 15, 9}}) {
        SCOPED_TRACE(k.width);
        TBitmap bitmap(k.width, k.height);
        TCanvas& c = bitmap.Canvas();
        std::vector<std::vector<TColor>> model(static_cast<std::size_t>(k.height));
        // Column by column from the right, so that the fill colour at the end is no column's.
        for (int x = k.width - 1; x >= 0; --x) {
            for (int y = 0; y < k.height; ++y) {
                c.Brush().Color = static_cast<TColor>(1000 * y + x + 1);
                c.FillRect(Rect(x, y, x + 1, y + 1));
            }
        }
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                model[static_cast<std::size_t>(y)].push_back(1000 * y + x + 1);
        int scrolls = 0;
        TBitmap::Observer observer;
        observer.scrolled = [&](const QRect& area, int dx, int dy) {
            EXPECT_EQ(area, QRect(0, 0, k.scrolledWidth, k.scrolledHeight));
            EXPECT_EQ(QPoint(dx, dy), QPoint(-1, 0));
            ++scrolls;
        };
        bitmap.SetObserver(observer);
        const QImage held = bitmap.Image();
        const int w = k.scrolledWidth;
        const int h = k.scrolledHeight;
        for (int sample = 0; sample < 300; ++sample) {
            c.CopyRect(Rect(0, 0, w - 1, h), c, Rect(1, 0, w, h));
            for (int y = 0; y < h; ++y) {
                auto& row = model[static_cast<std::size_t>(y)];
                std::copy(row.begin() + 1, row.begin() + w, row.begin());
            }
            c.Brush().Color = static_cast<TColor>(100 + sample);
            c.FillRect(Rect(w - 1, 1, w, h)); // the new column, but for its top
            for (int y = 1; y < h; ++y)
                model[static_cast<std::size_t>(y)][static_cast<std::size_t>(w - 1)] = 100 + sample;
            for (int y = 0; y < k.height; ++y)
                for (int x = 0; x < k.width; ++x)
                    ASSERT_EQ(c.Pixel(x, y),
                              model[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                        << "sample " << sample << " at " << x << "," << y;
            ASSERT_EQ(bitmap.Image().pixel(0, 1), ColorToRGB(model[1][0])) << "the image too";
        }
        EXPECT_EQ(scrolls, 300);
        bitmap.SetObserver({});
        bitmap.SetWidth(4000); // a new store: the copy held from before must stay readable
        EXPECT_EQ(held.width(), k.width);
        EXPECT_EQ(held.pixel(0, 1), ColorToRGB(1001)) << "a copy keeps what it showed";
        const TColor below = c.Pixel(0, 2);
        const TColor next = c.Pixel(1, 1);
        c.CopyRect(Rect(0, 0, 3999, 2), c, Rect(1, 0, 4000, 2)); // too little of the height
        EXPECT_EQ(c.Pixel(0, 1), next);
        EXPECT_EQ(c.Pixel(0, 2), below) << "the row below stayed";
    }
}

// What a line tells the observer is what the server is sent: only the pixels that changed.
TEST(Bitmap, ARowLineTellsOnlyThePixelsItChanged)
{
    TBitmap bitmap(8, 2);
    TCanvas& c = bitmap.Canvas();
    c.Brush().Color = clWhite;
    c.FillRect(Rect(0, 0, 8, 2));
    std::vector<QRect> told;
    TBitmap::Observer observer;
    observer.changed = [&](const QRect& r) { told.push_back(r); };
    bitmap.SetObserver(observer);
    c.Pen().Color = clBlue;
    const auto line = [&](int y) {
        told.clear();
        c.MoveTo(0, y);
        c.LineTo(8, y);
        return told;
    };
    EXPECT_EQ(line(1), std::vector<QRect> {QRect(0, 1, 8, 1)});
    EXPECT_EQ(line(1), std::vector<QRect> {}) << "nothing changed";
    c.CopyRect(Rect(0, 0, 7, 2), c, Rect(1, 0, 8, 2)); // a chart's scroll, then its column
    c.Brush().Color = clRed;
    c.FillRect(Rect(7, 0, 8, 2));
    EXPECT_EQ(line(1), std::vector<QRect> {QRect(7, 1, 1, 1)});
    c.Pen().Color = clRed;
    c.MoveTo(2, 1);
    c.LineTo(5, 1);
    c.Pen().Color = clBlue;
    EXPECT_EQ(line(1), std::vector<QRect> {QRect(2, 1, 3, 1)}) << "from the first to the last";
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(c.Pixel(x, 1), clBlue) << x;
}

// The search for the changed pixels goes in blocks: a pixel that differs on either side of
// a block's edge, or in the short tail, is still the one told.
TEST(Bitmap, ALongRowLineFindsTheOnePixelThatDiffersWhereverItIs)
{
    constexpr int kWidth = 203;
    TBitmap bitmap(kWidth, 1);
    TCanvas& c = bitmap.Canvas();
    c.Pen().Color = clBlue;
    c.MoveTo(0, 0);
    c.LineTo(kWidth, 0);
    std::vector<QRect> told;
    TBitmap::Observer observer;
    observer.changed = [&](const QRect& r) { told.push_back(r); };
    bitmap.SetObserver(observer);
    for (const int x : {0, 1, 7, 8, 63, 64, 65, 127, 128, 191, 192, 194, 195, 201, 202}) {
        SCOPED_TRACE(x);
        c.Brush().Color = clRed;
        c.FillRect(Rect(x, 0, x + 1, 1));
        told.clear();
        c.MoveTo(0, 0);
        c.LineTo(kWidth, 0);
        EXPECT_EQ(told, std::vector<QRect> {QRect(x, 0, 1, 1)});
        EXPECT_EQ(c.Pixel(x, 0), clBlue);
    }
}

TEST(Bitmap, CopyRectIsAPlainCopyEvenWhenOverlapping)
{
    TBitmap bitmap(5, 2);
    TCanvas& c = bitmap.Canvas();
    for (int x = 0; x < 5; ++x) {
        c.Brush().Color = static_cast<TColor>(x + 1);
        c.FillRect(Rect(x, 0, x + 1, 2));
    }
    c.CopyRect(Rect(0, 0, 4, 2), c, Rect(1, 0, 5, 2)); // left by one
    std::vector<TColor> row;
    for (int x = 0; x < 5; ++x)
        row.push_back(c.Pixel(x, 1));
    EXPECT_EQ(row, (std::vector<TColor> {2, 3, 4, 5, 5}));
    c.CopyRect(Rect(1, 0, 5, 2), c, Rect(0, 0, 4, 2)); // right by one
    row.clear();
    for (int x = 0; x < 5; ++x)
        row.push_back(c.Pixel(x, 0));
    EXPECT_EQ(row, (std::vector<TColor> {2, 2, 3, 4, 5}));
    c.CopyRect(Rect(3, 0, 6, 2), c, Rect(0, 0, 3, 2)); // clipped to the surface
    EXPECT_EQ(c.Pixel(3, 0), 2);
    EXPECT_EQ(c.Pixel(4, 0), 2);
}

} // namespace
