// The About box: its form data, the bouncing meter and the modal run from the main form.

#include "app/Abouttpu.h"
#include "app/Main.h"
#include "platform/forms/Screen.h"
#include "resources/AboutPicture.h"
#include "resources/HandCursor.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

const QRgb kGreen = qRgb(0x00, 0x80, 0x00);
const QRgb kLime = qRgb(0x00, 0xFF, 0x00);

// Builds a box as the tests need it: cursors registered first, then DoCreate called by hand. The
// box has no owner, so the returned pointer alone frees it.
std::unique_ptr<TAboutBox> createBox()
{
    resources::RegisterCursorResources();
    auto box = std::make_unique<TAboutBox>(nullptr);
    box->DoCreate();
    return box;
}

QImage picture(TAboutBox& box)
{
    // The fixed format lets two pictures be compared as a whole. The result is a copy by value, so
    // later ticks do not change a picture already taken.
    return box.Image1->Bitmap().Image().convertToFormat(QImage::Format_RGB32);
}

// The colour all of columns 2..60 share in row y, or 0 when they differ.
QRgb meterRow(const QImage& image, int y)
{
    // The 0 for a mixed row cannot be mistaken for a colour: pixels of an RGB32 image read as
    // opaque, so even black is not 0.
    const QRgb first = image.pixel(2, y);
    for (int x = 3; x <= 60; ++x)
        if (image.pixel(x, y) != first)
            return 0;
    return first;
}

// Everything the ticks may not touch is as stored: the frame, column 61 and row 61.
void expectUntouchedAsStored(const QImage& image, const char* when)
{
    const QImage stored = resources::AboutMeterPicture();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The meter covers columns and rows 2 to 60, 59 each way. All else is compared with a
            // newly loaded stored picture.
            const bool meter = x >= 2 && x <= 60 && y >= 2 && y <= 60;
            if (!meter && image.pixel(x, y) != stored.pixel(x, y)) {
                // One changed pixel is enough to report, and the return avoids a message for each
                // further one. The failure is not fatal, so the test goes on.
                ADD_FAILURE() << when << ": pixel (" << x << ", " << y << ") changed";
                return;
            }
        }
    EXPECT_EQ(image.pixel(61, 30), kGreen) << when;
    EXPECT_EQ(image.pixel(30, 61), kGreen) << when;
}

void key(QWidget* window, int code)
{
    // Keys go to the widget with the focus, as real ones would, or to the window itself when none
    // has it. sendEvent returns only after the event is handled.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

TAboutBox* shownAboutBox()
{
    // Hidden boxes are skipped, so nullptr means that none is on screen, not that none exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<TAboutBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

TEST(AboutBox, FormDataAsDesigned)
{
    auto box = createBox();
    EXPECT_EQ(box->Caption(), "About");
    // Sizes are given in design units and pass through ScaleDesign, so the check holds at any
    // screen scaling.
    EXPECT_EQ(box->ClientWidth(), ScaleDesign(354));
    EXPECT_EQ(box->ClientHeight(), ScaleDesign(266));

    EXPECT_EQ(box->Panel1->BevelOuter(), TBevelCut::bvLowered);
    EXPECT_EQ(box->Panel1->BevelInner(), TBevelCut::bvRaised);
    EXPECT_EQ(box->Panel1->Caption(), "");
    struct PanelCase {
        TPanel* panel;
        std::string caption;
    };
    const std::vector<PanelCase> panels = {
        {box->Panel2, "Quorvane"}, {box->Panel3, "Version 1.2"}, {box->Panel5, ""},
        {box->Panel6, ""},         {box->Panel7, "E-mail:"},
    };
    for (const PanelCase& p : panels) {
        EXPECT_EQ(p.panel->Caption(), p.caption);
        EXPECT_EQ(p.panel->BevelOuter(), TBevelCut::bvLowered) << p.caption;
        EXPECT_EQ(p.panel->BevelInner(), TBevelCut::bvNone) << p.caption;
        EXPECT_EQ(p.panel->parentWidget(), box->Panel1) << p.caption;
    }
    EXPECT_FALSE(box->Panel4->Caption().empty()) << "the maker's notice";
    // The notice must be there and must fit on one line, but its wording is not fixed here.
    EXPECT_EQ(box->Panel4->Caption().find('\n'), std::string::npos);

    for (TUrlLabel* link : {box->UrlLabel1, box->UrlLabel2}) {
        // The address is derived from the visible text, so caption and link cannot drift apart.
        EXPECT_EQ(link->URL(), "mailto:" + link->Caption());
        EXPECT_NE(link->Caption().find("@example.com"), std::string::npos);
        EXPECT_EQ(link->FontColor(), 0xFF0000);
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->Cursor(), 5);
        EXPECT_FALSE(link->AutoSize());
        EXPECT_EQ(link->width(), ScaleDesign(217));
        EXPECT_TRUE(link->alignment() & Qt::AlignHCenter);
    }
    EXPECT_EQ(box->UrlLabel1->parentWidget(), box->Panel5);
    EXPECT_EQ(box->UrlLabel2->parentWidget(), box->Panel6);
    EXPECT_NE(box->UrlLabel1->Caption(), box->UrlLabel2->Caption());

    EXPECT_EQ(box->OKButton->Caption(), "OK");
    EXPECT_EQ(box->OKButton->Kind(), TBitBtnKind::bkOK);
    EXPECT_TRUE(box->OKButton->Default());
    EXPECT_FALSE(box->OKButton->Cancel());
    EXPECT_TRUE(box->OKButton->font().bold());
    EXPECT_FALSE(box->OKButton->icon().isNull()) << "the check-mark glyph";

    EXPECT_EQ(box->Timer1->Interval(), 500u);
    EXPECT_TRUE(box->Timer1->Enabled());
    EXPECT_EQ(box->Image1->width(), 64);
    EXPECT_EQ(box->Image1->height(), 64);
    // Before the first tick the box shows the stored picture unchanged.
    EXPECT_EQ(picture(*box), resources::AboutMeterPicture());
}

TEST(AboutBox, BarLevelBouncesBetweenOneAndSixtyOne)
{
    auto box = createBox();
    EXPECT_EQ(box->barLevel(), 61);
    EXPECT_EQ(box->barStep(), 6);
    // The level moves by 6 and an end level is held for one more tick before it turns: 61 to 1
    // takes 10 steps, which is 11 levels, and both directions together make the period of 22
    // ticks.
    const std::vector<int> expected = {61, 55, 49, 43, 37, 31, 25, 19, 13, 7,  1,  1, 7,
                                       13, 19, 25, 31, 37, 43, 49, 55, 61, 61, 55, 49};
    std::vector<int> levels;
    for (int tick = 1; tick <= 25; ++tick) {
        // The handler is called directly. No event loop runs in this test, so the box's own timer
        // adds no ticks and the count is exact.
        box->Timer1Timer(nullptr);
        levels.push_back(box->barLevel());
    }
    EXPECT_EQ(levels, expected);

    // From tick 2 on the sequence repeats every 22 ticks.
    for (int tick = 26; tick <= 26 + 3 * 22; ++tick) {
        box->Timer1Timer(nullptr);
        levels.push_back(box->barLevel());
    }
    // The list now holds 92 levels, so this compares the 69 pairs that lie 22 ticks apart.
    for (std::size_t i = 1; i + 22 < levels.size(); ++i)
        ASSERT_EQ(levels[i], levels[i + 22]) << "tick " << i + 1;
    EXPECT_NE(levels[0], levels[1]);
}

TEST(AboutBox, MeterPixelsAtTheTurningTicks)
{
    auto box = createBox();
    auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i)
            box->Timer1Timer(nullptr);
    };

    ticks(1); // BarLevel 61: all green, the lime fill paints nothing.
    QImage image = picture(*box);
    for (int y = 2; y <= 60; ++y)
        ASSERT_EQ(meterRow(image, y), kGreen) << "tick 1 row " << y;
    expectUntouchedAsStored(image, "tick 1");

    ticks(1); // BarLevel 55: row 55 keeps the green it had.
    image = picture(*box);
    // At level 55 the green fill ends at row 54 and the lime one begins at row 56. Neither paints
    // row 55, which keeps its colour from the tick before.
    EXPECT_EQ(meterRow(image, 54), kGreen);
    EXPECT_EQ(meterRow(image, 55), kGreen);
    EXPECT_EQ(meterRow(image, 56), kLime);
    EXPECT_EQ(meterRow(image, 60), kLime);

    // 2 + 9 = 11 ticks, the first one at the lower end.
    ticks(9); // tick 11, BarLevel 1: the green fill paints nothing, all lime.
    ASSERT_EQ(box->barLevel(), 1);
    image = picture(*box);
    for (int y = 2; y <= 60; ++y)
        ASSERT_EQ(meterRow(image, y), kLime) << "tick 11 row " << y;
    expectUntouchedAsStored(image, "tick 11");

    ticks(1); // tick 12, BarLevel 1 again: unchanged.
    ASSERT_EQ(box->barLevel(), 1);
    EXPECT_EQ(picture(*box), image);

    // On the way up the unpainted row is lime, because the whole meter was lime before. On the way
    // down, at tick 2, it was green. Filling that row in either colour would break one of the two
    // checks.
    ticks(1); // tick 13, BarLevel 7: rows 2..6 green, row 7 still lime, the rest lime.
    ASSERT_EQ(box->barLevel(), 7);
    image = picture(*box);
    for (int y = 2; y <= 6; ++y)
        EXPECT_EQ(meterRow(image, y), kGreen) << "tick 13 row " << y;
    for (int y = 7; y <= 60; ++y)
        ASSERT_EQ(meterRow(image, y), kLime) << "tick 13 row " << y;
    expectUntouchedAsStored(image, "tick 13");
}

TEST(AboutBox, EveryNewBoxStartsFromTheStoredPicture)
{
    {
        // After 13 ticks this box's picture differs from the stored one, as the assertion below
        // confirms. The box is gone before the next is made, so a box that drew into shared
        // picture data would be caught by the second one.
        auto first = createBox();
        for (int i = 0; i < 13; ++i)
            first->Timer1Timer(nullptr);
        ASSERT_NE(picture(*first), resources::AboutMeterPicture());
    }
    auto second = createBox();
    EXPECT_EQ(picture(*second), resources::AboutMeterPicture());
    EXPECT_EQ(second->barLevel(), 61);
    EXPECT_EQ(second->barStep(), 6);
    // The first tick only holds 61, so it takes two to reach 55 and show that the new box moves
    // from the start of the sequence.
    second->Timer1Timer(nullptr);
    second->Timer1Timer(nullptr);
    EXPECT_EQ(second->barLevel(), 55);
}

TEST(AboutBox, ModalBoxTicksEnterClosesEscDoesNot)
{
    // ShowModal does not return until the box closes, so each action is queued as a timer before
    // it and runs inside the modal loop. The results are kept in variables and checked afterwards.
    auto box = createBox();
    bool escKeptItOpen = false;
    int levelWhileOpen = 0;
    QRgb bottomWhileOpen = 0;
    // Failsafe: never leave a modal loop running.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [&] { box->SetModalResult(mrCancel); });
    // Ten seconds is far beyond the planned 1.4 s, so this fires only when Enter fails to close
    // the box.
    failsafe.start(10000);

    // Ticks are due at 500, 1000 and 1500 ms. Escape at 1300 ms and the check 100 ms later both
    // fall between the second and the third, so the level is read after two ticks.
    QTimer::singleShot(1300, [&] {
        key(box.get(), Qt::Key_Escape);
        // The wait gives the box time to close if it reacts to Escape. Looking at once could miss
        // a close that is still pending.
        QTimer::singleShot(100, [&] {
            escKeptItOpen = box->isVisible() && box->Modal();
            levelWhileOpen = box->barLevel();
            bottomWhileOpen = picture(*box).pixel(30, 60);
            key(box.get(), Qt::Key_Return);
        });
    });
    box->ShowModal();
    failsafe.stop();

    EXPECT_TRUE(escKeptItOpen);
    // Two ticks by 1.3 s: 61 (bounced), then 55.
    EXPECT_EQ(levelWhileOpen, 55);
    // Level 55 paints rows 56 to 60 lime, so row 60 shows that the ticks also drew while the box
    // was modal.
    EXPECT_EQ(bottomWhileOpen, kLime);
    EXPECT_FALSE(box->isVisible());
}

TEST(AboutBox, AboutCommandShowsAFreshBoxAndFreesIt)
{
    resources::RegisterCursorResources();
    FakeBackends fakes;
    TForm1 form;

    std::vector<TAboutBox*> seen;
    // Looks for the box and queues itself again every 20 ms until one is visible. It is a
    // std::function so that the lambda can refer to itself by name.
    std::function<void()> closeWhenShown = [&] {
        if (TAboutBox* box = shownAboutBox()) {
            EXPECT_TRUE(box->Modal());
            // A box up to a second old still has level 61, because the first tick at 500 ms keeps
            // it there. A box kept from the earlier run would have moved on.
            EXPECT_EQ(box->barLevel(), 61);
            seen.push_back(box);
            // Ends the modal loop, which lets the menu command that is waiting in About1's Click
            // return.
            box->OKButton->Click();
        } else {
            QTimer::singleShot(20, closeWhenShown);
        }
    };
    for (int run = 0; run < 2; ++run) {
        // Must be queued before the click below, which blocks until the box is closed.
        QTimer::singleShot(700, closeWhenShown);
        form.About1->Click();
        EXPECT_EQ(shownAboutBox(), nullptr);
    }
    // Only the number of boxes is compared. The pointers are no longer valid here, and the second
    // box may even have had the same address as the first.
    EXPECT_EQ(seen.size(), 2u);
    int left = 0;
    // Hidden boxes count too, unlike in shownAboutBox, so a box that was closed but not freed is
    // found.
    for (QWidget* w : QApplication::topLevelWidgets())
        left += dynamic_cast<TAboutBox*>(w) != nullptr;
    EXPECT_EQ(left, 0) << "the boxes are freed";
}

} // namespace
