// Dialog controls and modal forms: design scaling, radio-group selection and layout, the
// buttons' modal results, Enter/Esc, the nested loop that keeps timers running, and when a
// form's caption reaches its window.

#include "platform/forms/StdCtrls.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Timer.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>

using namespace platform;

namespace {

// Controls are driven without a user here: keys go in as built key events, clicks through click(),
// and a dialog by an action queued before ShowModal blocks. The queued action runs inside the
// dialog's own loop, so it has to end that loop itself, by a button, by closing the form or by
// setting a result. Dialog supplies the form that most modal tests share, and BlockWatch keeps the
// last blocked or unblocked state Qt reported for each window. Checks on a dialog while it is open
// therefore sit inside the action, and checks on its result come after ShowModal returns.
void sendKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// A dialog with an OK and a Cancel button and a check box.
struct Dialog : TForm {
    // The controls get this form as their owner and the struct keeps plain pointers to them, so
    // nothing here deletes them. The client size is fixed at 200 x 100, which the centring test
    // relies on.
    explicit Dialog(TComponent* owner = nullptr) : TForm(owner)
    {
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetClientSize(200, 100);
        Box = new TCheckBox(this);
        Box->SetBounds(8, 8, 150, 17);
        Ok = new TBitBtn(this);
        Ok->SetKind(TBitBtnKind::bkOK);
        Ok->SetCaption("OK");
        Ok->SetBounds(8, 60, 80, 30);
        Cancel = new TBitBtn(this);
        Cancel->SetKind(TBitBtnKind::bkCancel);
        Cancel->SetCaption("Cancel");
        Cancel->SetBounds(100, 60, 80, 30);
    }
    TCheckBox* Box;
    TBitBtn* Ok;
    TBitBtn* Cancel;
};

// Runs ShowModal with an action scheduled from inside its loop.
int runModal(Dialog& dialog, std::function<void()> action)
{
    // A zero delay fires as soon as an event loop runs, and the next one is the loop of ShowModal.
    // The action has to be queued first, because ShowModal does not return until the dialog ends.
    // With the dialog as context, Qt drops the action if the dialog dies before it runs.
    QTimer::singleShot(0, &dialog, std::move(action));
    return dialog.ShowModal();
}

// Follows which windows a modal window blocks: Qt tells each top-level window when it
// becomes blocked or unblocked (a blocked window gets no mouse, key or close events).
class BlockWatch final : public QObject {
public:
    // Qt removes an event filter when the filtering object is destroyed, so a watch may go before
    // its widgets. It must be set up before a dialog opens, or it misses the blocking event.
    explicit BlockWatch(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    // A window that has had no event yet counts as not blocked. The count test comes first because
    // at() throws for a missing key.
    bool blocked(QObject* widget) const { return m_blocked.count(widget) && m_blocked.at(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            m_blocked[watched] = true;
        else if (event->type() == QEvent::WindowUnblocked)
            m_blocked[watched] = false;
        // False passes the event on, so watching does not change how the windows behave.
        return false;
    }

private:
    std::map<QObject*, bool> m_blocked;
};

} // namespace

// The result is design x ppi / 120. For example 353 at 96 gives 282.4 and so 282, while 5 at 108
// gives 4.5 and so 5, and -5 gives -5 by the same rule.
TEST(ScaleDesign, ScalesFrom120ppiRoundingHalvesAwayFromZero)
{
    struct Case {
        int design, ppi, expected;
    };
    for (const Case& c : {Case {353, 120, 353}, Case {353, 96, 282}, Case {340, 96, 272},
                          Case {13, 96, 10}, Case {5, 108, 5}, Case {-5, 108, -5},
                          Case {-3, 96, -2}, Case {105, 144, 126}, Case {0, 96, 0}}) {
        EXPECT_EQ(ScaleDesign(c.design, c.ppi), c.expected) << c.design << " at " << c.ppi;
    }
    // Without a resolution the screen's own is used: a design length of 120 then comes out as
    // exactly the pixels per inch.
    EXPECT_EQ(ScaleDesign(120), ScreenPixelsPerInch());
}

TEST(RadioGroup, ItemIndexClampsToMinusOneAndTheLastItem)
{
    TRadioGroup group(nullptr);
    group.SetItems({"50 ms", "100 ms", "250 ms", "500 ms", "1 s", "2 s"});
    struct Case {
        int set, expected;
    };
    // The cases run in order on one group, so -7 after 3 also shows that an existing selection is
    // cleared.
    for (const Case& c : {Case {3, 3}, Case {-7, -1}, Case {9, 5}, Case {6, 5}, Case {-1, -1},
                          Case {0, 0}, Case {INT32_MIN, -1}, Case {INT32_MAX, 5}}) {
        group.SetItemIndex(c.set);
        EXPECT_EQ(group.ItemIndex(), c.expected) << c.set;
        // The index and the buttons must agree. For -1 no i matches, so all six buttons must be
        // unchecked.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(group.Button(i)->isChecked(), i == c.expected) << c.set << " button " << i;
    }
}

// Six items in two columns make three rows, so item 3, "500 ms", heads the second column and
// stands beside item 0.
TEST(RadioGroup, LaysItemsOutColumnByColumn)
{
    TRadioGroup group(nullptr);
    group.SetBounds(8, 8, 193, 105);
    group.SetColumns(2);
    group.SetItems({"50 ms", "100 ms", "250 ms", "500 ms", "1 s", "2 s"});
    for (int row = 0; row < 3; ++row) {
        const QRect left = group.Button(row)->geometry();
        const QRect right = group.Button(row + 3)->geometry();
        EXPECT_EQ(left.x(), group.Button(0)->x()) << row;
        EXPECT_EQ(right.x(), group.Button(3)->x()) << row;
        EXPECT_EQ(left.y(), right.y()) << row;
        EXPECT_LE(left.right(), right.left()) << row;
        EXPECT_LE(right.right(), group.width()) << row;
        EXPECT_LE(left.bottom(), group.height()) << row;
        if (row > 0) {
            EXPECT_GE(left.y(), group.Button(row - 1)->geometry().bottom()) << row;
        }
    }
    // The first button must start below half a text line, which leaves room for the group's title.
    EXPECT_GT(group.Button(0)->y(), group.fontMetrics().height() / 2);
}

// The tab stop moves with the selection, so Tab enters the group once and the arrow keys do the
// rest.
TEST(RadioGroup, IsOneTabStopAndArrowKeysMoveTheSelection)
{
    TRadioGroup group(nullptr);
    group.SetItems({"Green", "Blue", "Traffic Light"});
    int clicks = 0;
    group.OnClick = [&](TComponent*) { ++clicks; };
    const auto tabStops = [&] {
        std::vector<int> stops;
        for (int i = 0; i < 3; ++i)
            if (group.Button(i)->focusPolicy() & Qt::TabFocus)
                stops.push_back(i);
        return stops;
    };
    group.SetItemIndex(-1);
    // With nothing selected the first button takes the tab stop, otherwise the keyboard could not
    // reach the group.
    EXPECT_EQ(tabStops(), std::vector<int> {0});
    group.SetItemIndex(1);
    EXPECT_EQ(tabStops(), std::vector<int> {1});

    sendKey(group.Button(1), Qt::Key_Down);
    EXPECT_EQ(group.ItemIndex(), 2);
    sendKey(group.Button(2), Qt::Key_Right);
    EXPECT_EQ(group.ItemIndex(), 0); // round to the first
    // Up from the first item wraps round to the last, 0 to 2.
    sendKey(group.Button(0), Qt::Key_Up);
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_EQ(tabStops(), std::vector<int> {2});
    // Three arrow moves account for the three clicks, so the two SetItemIndex calls above raised
    // none.
    EXPECT_EQ(clicks, 3);

    // A click on the selected button keeps it selected.
    group.Button(2)->click();
    EXPECT_EQ(group.ItemIndex(), 2);
    EXPECT_TRUE(group.Button(2)->isChecked());
}

// Without a focus control the label strips the marks itself: && becomes one & and a single &
// vanishes. With one, the raw caption goes to Qt, whose buddy mechanism reads the marks. Caption()
// returns the text as it was set in the first case.
TEST(Label, ShowsAccessMarksOnlyWithAFocusControl)
{
    TLabel label(nullptr);
    label.SetCaption("Tom && &Jerry");
    EXPECT_EQ(label.text().toStdString(), "Tom & Jerry");
    EXPECT_EQ(label.Caption(), "Tom && &Jerry");
    EXPECT_EQ(label.size(), label.sizeHint());
    TCheckBox target(nullptr);
    label.SetFocusControl(&target);
    EXPECT_EQ(label.text().toStdString(), "Tom && &Jerry");
    EXPECT_EQ(label.buddy(), &target);
}

TEST(BitBtn, KindsGiveGlyphResultAndRole)
{
    TBitBtn ok(nullptr);
    ok.SetKind(TBitBtnKind::bkOK);
    EXPECT_EQ(ok.ModalResult(), mrOk);
    EXPECT_TRUE(ok.IsDefaultButton());
    EXPECT_FALSE(ok.IsCancelButton());
    EXPECT_FALSE(ok.icon().isNull());
    TBitBtn cancel(nullptr);
    cancel.SetKind(TBitBtnKind::bkCancel);
    EXPECT_EQ(cancel.ModalResult(), mrCancel);
    EXPECT_FALSE(cancel.IsDefaultButton());
    EXPECT_TRUE(cancel.IsCancelButton());

    // Green check mark from lower left to upper right; red cross through the centre.
    const QImage check = CheckMarkGlyph(20);
    EXPECT_EQ(qAlpha(check.pixel(19, 19)), 0);
    // Pixel (8, 16) of 20 lies at the low bend of the check mark. The colour limits are loose, so
    // a change of shade or edge smoothing passes.
    const QColor bend = check.pixelColor(8, 16);
    EXPECT_GT(bend.green(), 90);
    EXPECT_LT(bend.red(), 40);
    const QImage cross = CrossGlyph(20);
    // The middle of the top edge lies between the arms of the cross and must stay transparent.
    EXPECT_EQ(qAlpha(cross.pixel(10, 0)), 0);
    EXPECT_GT(cross.pixelColor(10, 10).red(), 150);
    EXPECT_LT(cross.pixelColor(10, 10).green(), 40);
}

TEST(ShowModal, ButtonsSetTheResultBeforeTheHandlerRuns)
{
    Dialog dialog;
    int seen = -1;
    // The handler copies the result at the moment it runs. Had the button set it afterwards, seen
    // would not be mrOk.
    dialog.Ok->OnClick = [&](TComponent*) { seen = dialog.ModalResult(); };
    EXPECT_EQ(runModal(dialog, [&] { dialog.Ok->click(); }), mrOk);
    EXPECT_EQ(seen, mrOk);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Modal());

    // The same dialog runs again, so the mrOk of the first run must not carry over.
    EXPECT_EQ(runModal(dialog, [&] { dialog.Cancel->click(); }), mrCancel);
    // The close box gives Cancel.
    EXPECT_EQ(runModal(dialog, [&] { dialog.close(); }), mrCancel);
    EXPECT_FALSE(dialog.isVisible());
}

// The exception must not escape the click: it becomes a message box titled with the application's
// title, with a full stop added to the text. The result was already set, so ShowModal still
// returns mrOk.
TEST(ShowModal, AFailingHandlerIsReportedAndTheDialogStillCloses)
{
    FakeDialogs boxes;
    ScopedBackend<IDialogs> dialogs(boxes);
    TApplication application("quorvane");
    Application = &application;
    application.SetTitle("Quorvane");
    Dialog dialog;
    dialog.Ok->OnClick = [](TComponent*) { throw std::runtime_error("Unable to write to X"); };
    EXPECT_EQ(runModal(dialog, [&] { dialog.Ok->click(); }), mrOk);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to write to X.");
    EXPECT_EQ(boxes.boxes[0].caption, "Quorvane");
    // The global points at a local object, so it is cleared before that object goes out of scope.
    Application = nullptr;
}

TEST(ShowModal, EnterAndEscapeReachTheDefaultAndCancelButtons)
{
    struct Case {
        const char* name;
        int key;
        bool focusCancel;
        int expected;
    };
    for (const Case& c : {Case {"Enter on a check box", Qt::Key_Return, false, mrOk},
                          Case {"keypad Enter", Qt::Key_Enter, false, mrOk},
                          Case {"Enter on Cancel", Qt::Key_Return, true, mrCancel},
                          Case {"Esc", Qt::Key_Escape, false, mrCancel}}) {
        Dialog dialog;
        int okClicks = 0;
        dialog.Ok->OnClick = [&](TComponent*) { ++okClicks; };
        const int result = runModal(dialog, [&] {
            // The cast gives both branches one pointer type; a button pointer and a check box
            // pointer have no common type of their own accord.
            QWidget* target = c.focusCancel ? static_cast<QWidget*>(dialog.Cancel) : dialog.Box;
            target->setFocus();
            sendKey(target, c.key);
        });
        EXPECT_EQ(result, c.expected) << c.name;
        // Enter must click OK once, not twice, and not at all when Cancel has the focus.
        EXPECT_EQ(okClicks, c.expected == mrOk ? 1 : 0) << c.name;
    }
}

TEST(ShowModal, TimersKeepTickingInTheNestedLoop)
{
    Dialog dialog;
    TTimer timer;
    int ticks = 0;
    timer.SetInterval(5);
    timer.OnTimer = [&](TComponent*) {
        // Testing for exactly 3 makes the click happen once, even if another tick came before the
        // loop ended.
        if (++ticks == 3)
            dialog.Ok->click();
    };
    // A guard so a broken loop fails instead of hanging.
    QTimer::singleShot(5000, &dialog, [&] { dialog.SetModalResult(99); });
    // Had the fallback ended the loop, the result would be 99 and this would fail.
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(ticks, 3);
}

// A modal form is modal to the window it was opened over, never to the application: the
// tray icon's window (and its menu), the statistics window and the timers go on while it is
// open, and the same command may open a second dialog over the first.
TEST(ShowModal, BlocksOnlyTheWindowItWasOpenedOverNeverTheTrayIcon)
{
    TForm mainForm;
    mainForm.Handle(); // hidden, as the program's main form is
    // The tray icon's own window: a parentless frameless window, as Qt makes it for XEmbed.
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayIcon.resize(22, 22);
    trayIcon.show();
    TForm stats;
    stats.SetClientSize(364, 67);
    stats.Show();
    Dialog first(&mainForm);
    Dialog second(&mainForm);
    // The watch starts before either dialog opens, so it sees each change from the beginning.
    BlockWatch watch {&mainForm, &trayIcon, &stats, &first, &second};

    bool checkedFirst = false, checkedSecond = false;
    const int result = runModal(first, [&] {
        EXPECT_TRUE(watch.blocked(&mainForm)) << "not modal to the form that opened it";
        EXPECT_FALSE(watch.blocked(&trayIcon));
        EXPECT_FALSE(watch.blocked(&stats));
        checkedFirst = true;
        // The command again, while the first is open: a second dialog of its own.
        EXPECT_EQ(runModal(second,
                           [&] {
                               EXPECT_FALSE(watch.blocked(&second));
                               EXPECT_TRUE(watch.blocked(&first))
                                   << "the dialog under it takes clicks";
                               EXPECT_FALSE(watch.blocked(&trayIcon));
                               EXPECT_FALSE(watch.blocked(&stats));
                               checkedSecond = true;
                               second.Ok->click();
                           }),
                  mrOk);
        // Closing the second dialog must give the first its input back.
        EXPECT_FALSE(watch.blocked(&first));
        EXPECT_FALSE(watch.blocked(&trayIcon));
        first.Cancel->click();
    });
    EXPECT_EQ(result, mrCancel);
    // The checks inside the actions count for nothing if the actions did not run; the flags prove
    // that both did.
    EXPECT_TRUE(checkedFirst && checkedSecond);
    EXPECT_FALSE(watch.blocked(&mainForm));
    stats.Hide();
}

TEST(ShowModal, CentresADialogOnTheScreen)
{
    Dialog dialog;
    dialog.SetPosition(TPosition::poScreenCenter);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    runModal(dialog, [&] {
        // Whole-number halving can differ by one. On a screen 1024 wide the centre is 511, while a
        // dialog 200 wide at 412 has its middle at 512.
        EXPECT_NEAR(dialog.x() + dialog.width() / 2, screen.center().x(), 1);
        EXPECT_NEAR(dialog.y() + dialog.height() / 2, screen.center().y(), 1);
        dialog.Cancel->click();
    });
    EXPECT_EQ(dialog.size(), QSize(200, 100));
    // Equal smallest and largest sizes mean the user cannot resize this border style.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST(FormCaption, AHiddenFormsNewCaptionReachesItsWindowWhenItShows)
{
    TForm form;
    form.SetCaption("Form2");
    form.Handle(); // the native window, hidden
    ASSERT_NE(form.windowHandle(), nullptr);
    // The first caption is the hidden window's title at once.
    EXPECT_EQ(form.windowHandle()->title(), "Form2");

    form.SetCaption("[181s]  -  CPU Usage: 5 %");
    EXPECT_EQ(form.Caption(), "[181s]  -  CPU Usage: 5 %");
    // While the form is hidden the new caption stays in the form and the window keeps its old
    // title. Show() brings the title up to date, and later changes then reach it at once.
    EXPECT_EQ(form.windowHandle()->title(), "Form2");

    form.Show();
    EXPECT_EQ(form.windowHandle()->title(), "[181s]  -  CPU Usage: 5 %");
    form.SetCaption("[181s]  -  CPU Usage: 6 %");
    EXPECT_EQ(form.windowHandle()->title(), "[181s]  -  CPU Usage: 6 %");
    EXPECT_EQ(form.Caption(), "[181s]  -  CPU Usage: 6 %");
    form.Hide();
}
