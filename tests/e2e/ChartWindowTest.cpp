// An image control drawn on the X server (the statistics window's chart) shows exactly its
// image after what happens to windows on a desktop: another window over part of it or all
// of it while it scrolls, hidden and shown again, moved partly off the screen and back,
// resized, and moved to a new window. Run on a real X display (chart_window.sh starts
// Xvfb); the window's pixels are read back from the server.

#include "XcbTestDisplay.h"
#include "platform/base/Backend.h"
#include "platform/base/Dispatch.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/ImageWindows.h"
#include "platform/linux/XcbImageWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace platform;

namespace {

// Counts what went to the server, so a test knows the server path was taken.
class CountingImageWindows final : public IImageWindows {
public:
    explicit CountingImageWindows(std::unique_ptr<IImageWindows> real) : m_real(std::move(real)) {}
    bool available() override { return m_real->available(); }
    void track(QWidget& w, std::function<void()> repaint) override
    {
        m_real->track(w, std::move(repaint));
    }
    void untrack(QWidget& w) override { m_real->untrack(w); }
    bool drawable(QWidget& w) override { return m_real->drawable(w); }
    bool ready(QWidget& w) override { return m_real->ready(w); }
    void put(QWidget& w, const QImage& image, const QRect& r) override
    {
        ++puts;
        m_real->put(w, image, r);
    }
    void move(QWidget& w, const QRect& source, int dx, int dy) override
    {
        ++moves;
        m_real->move(w, source, dx, dy);
    }
    int puts = 0;
    int moves = 0;

private:
    std::unique_ptr<IImageWindows> m_real;
};

// Another program's window, on a connection of its own, placed where it is told.
class Cover final {
public:
    explicit Cover(const QRect& onScreen) : m_c(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const std::uint32_t values[] = {0x404040, 1};
        xcb_create_window(
            m_c, XCB_COPY_FROM_PARENT, m_window, screen->root,
            static_cast<std::int16_t>(onScreen.x()), static_cast<std::int16_t>(onScreen.y()),
            static_cast<std::uint16_t>(onScreen.width()),
            static_cast<std::uint16_t>(onScreen.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_c, m_window);
        roundTrip(m_c);
    }
    ~Cover()
    {
        xcb_destroy_window(m_c, m_window);
        roundTrip(m_c);
        xcb_disconnect(m_c);
    }
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

private:
    xcb_connection_t* m_c;
    xcb_window_t m_window = 0;
};

// A top-level widget whose window system windows, its children's too, can be made anew.
class Remakeable final : public QWidget {
public:
    using QWidget::QWidget;
    void remake()
    {
        destroy(true, true);
        create();
    }
};

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qtConnection())
            GTEST_SKIP() << "needs Qt on an X display";
        m_counting = std::make_unique<CountingImageWindows>(MakeXcbImageWindows());
        ASSERT_TRUE(m_counting->available()) << "no 24-bit true-colour X display";
        m_scope = std::make_unique<ScopedBackend<IImageWindows>>(*m_counting);
        m_top = std::make_unique<Remakeable>(nullptr, Qt::FramelessWindowHint);
        m_top->setGeometry(100, 100, 364, 67);
        m_image = std::make_unique<TImage>(m_top.get());
        m_image->SetBounds(1, 1, 362, 65);
        m_top->show();
        settle();
        // Every column different from its neighbours before the test begins, so that a
        // stale pixel anywhere shows.
        ticks(m_image->Width());
    }

    void TearDown() override
    {
        m_image.reset();
        m_top.reset();
        m_scope.reset();
    }

    // One sample as the chart draws it: the picture one pixel to the left, a new column
    // in two colours, three grid lines across. The columns differ from sample to sample.
    void tick()
    {
        TImage& image = *m_image;
        TCanvas& canvas = image.Canvas();
        const int w = image.Width();
        const int h = image.Height();
        canvas.CopyRect(Rect(0, 0, w - 1, h), canvas, Rect(1, 0, w, h));
        const int idle = (m_sample * 37 + 11) % (h + 1);
        canvas.Brush().Color = m_sample % 5 == 0 ? clYellow : clWhite;
        canvas.FillRect(Rect(w - 1, 0, w, idle));
        canvas.Brush().Color = m_sample % 3 == 0 ? clRed : clGreen;
        canvas.FillRect(Rect(w - 1, idle, w, h));
        canvas.Pen().Color = clBlue;
        for (const int y : {h / 4, h / 2, h * 3 / 4}) {
            canvas.MoveTo(0, y);
            canvas.LineTo(w, y);
        }
        ++m_sample;
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            tick();
            QCoreApplication::processEvents();
        }
        settle();
    }

    // Lets Qt and the server catch up: events read, painted, flushed.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            roundTrip(qtConnection());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents();
            QThread::msleep(10);
        }
    }

    // Pixels of the control's window that differ from its image, in `part` (all of it when
    // empty); -1 when unreadable.
    long differing(const QRect& part = {}) const
    {
        xcb_connection_t* c = qtConnection();
        const QImage& image = m_image->Bitmap().Image();
        QRect r = image.rect() & m_image->rect();
        if (!part.isEmpty())
            r &= part;
        // On a scaled display each image pixel covers a square of `s` device pixels.
        const int s = qRound(m_image->devicePixelRatioF());
        const QRect d(r.topLeft() * s, r.size() * s);
        const auto window = static_cast<xcb_window_t>(m_image->winId());
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(d.x()),
                          static_cast<std::int16_t>(d.y()), static_cast<std::uint16_t>(d.width()),
                          static_cast<std::uint16_t>(d.height()), ~0u),
            nullptr);
        if (!reply)
            return -1;
        const auto* px = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply));
        long diff = 0;
        for (int y = 0; y < d.height(); ++y) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(image.constScanLine(r.y() + y / s)) + r.x();
            for (int x = 0; x < d.width(); ++x)
                diff += (px[y * d.width() + x] & 0xffffff) != (row[x / s] & 0xffffff);
        }
        std::free(reply);
        return diff;
    }

    // Polled for a while: the server may still be drawing what Qt sent.
    ::testing::AssertionResult showsImage(const QRect& part = {}) const
    {
        QElapsedTimer clock;
        clock.start();
        long diff = differing(part);
        while (diff != 0 && clock.elapsed() < 3000) {
            settle();
            diff = differing(part);
        }
        if (diff == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << diff << " pixels of the window differ from the image (-1: unreadable)";
    }

    QRect chartOnScreen() const
    {
        return QRect(m_image->mapToGlobal(QPoint(0, 0)), m_image->size());
    }

    std::unique_ptr<CountingImageWindows> m_counting;
    std::unique_ptr<ScopedBackend<IImageWindows>> m_scope;
    std::unique_ptr<Remakeable> m_top;
    std::unique_ptr<TImage> m_image;
    int m_sample = 0;
};

TEST_F(ChartWindowTest, ScrollsOnTheServerWithTheImagesPixels)
{
    const int moves = m_counting->moves;
    ticks(40);
    EXPECT_EQ(m_counting->moves, moves + 40) << "the chart did not scroll on the server";
    EXPECT_TRUE(showsImage());
}

// A sample drawn in a handler, as the timer draws it, goes up as one move and one picture of
// its column, whatever parts it is drawn in. Drawn with no pass of the event loop between,
// the next scroll finds the last sample waiting: it must move along with the pixels.
TEST_F(ChartWindowTest, ASampleGoesUpAsOneMoveAndOnePicture)
{
    ticks(5);
    const int puts = m_counting->puts;
    const int moves = m_counting->moves;
    for (int i = 0; i < 10; ++i) {
        dispatch([this] { tick(); });
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m_counting->moves - moves, 10);
    EXPECT_EQ(m_counting->puts - puts, 10);
    settle();
    EXPECT_TRUE(showsImage());
    for (int i = 0; i < 10; ++i)
        tick();
    settle();
    EXPECT_TRUE(showsImage());
}

// On a display Qt scales (here by 2), the chart shows each image pixel as a square, as Qt
// paints it, while it scrolls and while partly covered. Run with QT_SCALE_FACTOR=2.
TEST_F(ChartWindowTest, OnAScaledDisplay)
{
    if (qRound(m_image->devicePixelRatioF()) != 2)
        GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2";
    ticks(40);
    EXPECT_TRUE(showsImage());
    const QRect chart = chartOnScreen();
    const Cover cover(QRect(chart.x() + 150, chart.y() - 20, 60, chart.height() + 40));
    settle();
    ticks(25);
    EXPECT_TRUE(showsImage(QRect(0, 0, 150, chart.height())));
}

// A move cannot carry pixels from under another window, and Qt's own copy of the chart
// is out of date once the server drew it: both must not show.
TEST_F(ChartWindowTest, CoveredInPartWhileItScrolls)
{
    ticks(30);
    const QRect chart = chartOnScreen();
    {
        const Cover cover(QRect(chart.x() + 150, chart.y() - 20, 60, chart.height() + 40));
        settle();
        ticks(25);
        // Beside the other window the chart is right while it is there, not only after.
        EXPECT_TRUE(showsImage(QRect(0, 0, 150, chart.height())));
        EXPECT_TRUE(showsImage(QRect(210, 0, chart.width() - 210, chart.height())));
    }
    settle();
    EXPECT_TRUE(showsImage());
    const int moves = m_counting->moves;
    ticks(5);
    EXPECT_TRUE(showsImage());
    EXPECT_EQ(m_counting->moves, moves + 5) << "not back on the server once uncovered";
}

TEST_F(ChartWindowTest, CoveredWholeAndUncovered)
{
    ticks(30);
    {
        const Cover cover(chartOnScreen().adjusted(-10, -10, 10, 10));
        settle();
        ticks(20);
    }
    settle();
    EXPECT_TRUE(showsImage());
}

TEST_F(ChartWindowTest, UncoveredWithoutTicksInBetween)
{
    ticks(30);
    {
        const Cover cover(chartOnScreen().adjusted(40, 10, -40, -10));
    }
    settle();
    EXPECT_TRUE(showsImage());
}

TEST_F(ChartWindowTest, HiddenAndShownAgain)
{
    for (const int hiddenTicks : {0, 10}) {
        ticks(30);
        m_top->hide();
        settle();
        ticks(hiddenTicks);
        m_top->show();
        settle();
        EXPECT_TRUE(showsImage()) << hiddenTicks << " ticks while hidden";
        ticks(10);
        EXPECT_TRUE(showsImage()) << hiddenTicks << " ticks while hidden, 10 after";
    }
}

// Shown for a moment and hidden again (as a form is to learn its frame), then laid out anew
// while hidden: the server's late word on the size it had when shown must not undo that.
TEST_F(ChartWindowTest, KeepsTheSizeGivenWhileHiddenAfterAShortShow)
{
    m_top->hide();
    settle();
    m_image->SetBounds(1, 1, 300, 50);
    m_top->show();
    m_top->hide();
    m_image->SetBounds(1, 1, 362, 65);
    settle();
    m_top->show();
    settle();
    const QRect placed = m_image->geometry();
    EXPECT_EQ(placed, QRect(1, 1, 362, 65))
        << "laid out at " << placed.width() << "x" << placed.height();
    ticks(20);
    EXPECT_TRUE(showsImage());
}

// A new window shown for a moment at the size a form is designed with, then laid out while
// hidden (as the statistics window is at start): Qt must not take the first size back when
// the first expose comes.
TEST_F(ChartWindowTest, KeepsTheSizeGivenAfterAShortFirstShow)
{
    Remakeable top(nullptr, Qt::FramelessWindowHint);
    top.setGeometry(100, 300, 400, 75);
    TImage image(&top);
    image.SetBounds(1, 1, 398, 73);
    top.show();
    top.hide();
    top.resize(364, 67);
    image.SetBounds(1, 1, 362, 65);
    settle();
    top.show();
    settle();
    const QRect placed = image.geometry();
    EXPECT_EQ(placed, QRect(1, 1, 362, 65))
        << "laid out at " << placed.width() << "x" << placed.height();
}

// What a window manager does to minimize and restore a window: another client unmaps the
// window and maps it again, while Qt still counts the widget as shown.
TEST_F(ChartWindowTest, UnmappedAndMappedByAnotherClient)
{
    ticks(30);
    xcb_connection_t* wm = xcb_connect(nullptr, nullptr);
    const auto top = static_cast<xcb_window_t>(m_top->winId());
    xcb_unmap_window(wm, top);
    roundTrip(wm);
    settle();
    ticks(20);
    xcb_map_window(wm, top);
    roundTrip(wm);
    xcb_disconnect(wm);
    settle();
    EXPECT_TRUE(showsImage());
}

TEST_F(ChartWindowTest, PartlyOffTheScreenAndBack)
{
    ticks(30);
    const QPoint home = m_top->pos();
    m_top->move(1024 - 200, home.y());
    settle();
    ticks(20);
    m_top->move(home);
    settle();
    EXPECT_TRUE(showsImage());
}

TEST_F(ChartWindowTest, Resized)
{
    ticks(30);
    m_top->resize(500, 120);
    m_image->SetBounds(1, 1, 498, 118);
    m_image->Bitmap().SetWidth(498);
    m_image->Bitmap().SetHeight(118);
    settle();
    ticks(20);
    EXPECT_TRUE(showsImage());
}

// The window system's windows made again (Qt does so for a top-level window when some of
// its properties change): the control draws on its new window.
TEST_F(ChartWindowTest, WindowsMadeAgain)
{
    ticks(30);
    const WId before = m_image->winId();
    m_top->hide();
    m_top->remake();
    m_top->show();
    settle();
    ASSERT_NE(m_image->internalWinId(), before) << "the test did not get a new window";
    const int moves = m_counting->moves;
    ticks(20);
    EXPECT_GT(m_counting->moves, moves) << "no longer drawn on the server";
    EXPECT_TRUE(showsImage());
}

} // namespace
