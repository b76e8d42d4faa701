// The Properties dialog: its form data, what it reads from the settings file, what OK
// writes and applies to the main form, Cancel, and a failing write.

#include "app/Graphic.h"
#include "app/Main.h"
#include "app/Options.h"
#include "platform/forms/Application.h"
#include "support/FakeBackends.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Drives the settings dialog against fake backends and a real main form. A test puts text into the
// fake profile, opens a dialog that loads it into its controls, acts on those controls, and then
// compares two results: the write calls the profile recorded and the fields of the main form.
// Marking the main form first gives those fields values that show whether OK replaced them or left
// them alone.
class Properties : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application = &application;
        application.SetTitle("Quorvane");
        main = std::make_unique<TForm1>();
        Form1 = main.get();
    }
    void TearDown() override
    {
        // The form goes while the application object and the fakes still exist, and before the
        // global pointer is cleared.
        main.reset();
        Application = nullptr;
    }

    // A dialog created as the menu command creates it, on the given settings text.
    std::unique_ptr<TForm3> open(const std::optional<std::string>& ini = std::nullopt)
    {
        // Without a text the profile stays as it is, so a second dialog in the same test reads
        // whatever an earlier OK stored.
        if (ini)
            profile.files["QUORVANE.INI"] = *ini;
        auto dialog = std::make_unique<TForm3>(main.get());
        dialog->DoCreate();
        // Creation reads the settings and those reads are recorded too. Clearing them leaves only
        // the calls made after opening.
        profile.calls.clear();
        return dialog;
    }

    // Runs the dialog modally; the action runs inside its loop.
    int runModal(TForm3& dialog, std::function<void()> action)
    {
        // ShowModal blocks until the dialog closes, so the action has to be queued first; the zero
        // timer fires once the modal loop runs. With the dialog as context, the action is dropped
        // if the dialog is destroyed earlier.
        QTimer::singleShot(0, &dialog, std::move(action));
        return dialog.ShowModal();
    }

    // Sends a press and a release to the middle of a cell, both handled before this returns. The
    // left button picks the foreground and the right button the background. The release reports no
    // button as still held, as a real one would.
    void clickCell(TColorGrid* grid, int cell, Qt::MouseButton button)
    {
        const QPointF at = grid->CellRect(cell).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->mapToGlobal(at), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &release);
    }

    // The written calls as "key=value".
    std::vector<std::string> writes() const
    {
        // The calls keep the order in which they were made, and a write that failed is listed as
        // well, so this shows attempts and not what the file holds.
        std::vector<std::string> out;
        for (const auto& call : profile.calls)
            if (call.op == "write")
                out.push_back(call.section + "/" + call.key + "=" + call.value);
        return out;
    }

    // Puts recognisable values into the main-form state the dialog applies.
    void markMainForm()
    {
        main->Timer1->SetInterval(2000);
        // No style uses 'X': OK sets 'L', 'R' or 'S', so an 'X' found later means that nothing was
        // applied.
        main->IconLetter = 'X';
        main->StatsOnTop = true;
        main->StatsAtStartup = false;
        main->GraphForeColor = 0x123456;
        main->GraphBackColor = 0x654321;
        main->GridLineColor = 0x111111;
    }

    // Declared before the references that bind into it and before the application and the form, so
    // it is built first and destroyed last.
    FakeBackends fakes;
    FakeWindowing& windowing = fakes.windowing;
    FakeDialogs& boxes = fakes.dialogs;
    FakePrivateProfile& profile = fakes.profile;
    TApplication application {"/usr/bin/quorvane"};
    std::unique_ptr<TForm1> main;
};

QString title(const QGroupBox* box) { return box->title(); }

// Where a group's frame lines are in a picture of its dialog, in the dialog's pixels.
struct FrameLines {
    // Minus one means that the line was not found; the caller checks each side for that before
    // using it.
    int top = -1;
    int bottom = -1;
    int left = -1;
    int right = -1;
};

// A frame line stands out clearly from the background; the faint tint some styles give
// a group's inside does not.
bool onLine(QRgb pixel, QRgb background)
{
    // Grey values run from 0 to 255. On a background of 240, a tint of 225 differs by 15 and is
    // ignored, while a line of 200 differs by 40 and counts.
    return std::abs(qGray(pixel) - qGray(background)) >= 20;
}

// The longest unbroken run of line pixels from `from`, `count` steps of `step`.
int longestRun(const QImage& image, QPoint from, QPoint step, int count, QRgb background)
{
    // The caller must keep all steps inside the image, since pixels are read without a range
    // check. A background pixel sets the run back to zero: line, line, gap, line gives 2.
    int longest = 0;
    int run = 0;
    for (int i = 0; i < count; ++i, from += step) {
        run = onLine(image.pixel(from), background) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The sides and the bottom are the outermost columns and rows of the group's rectangle that
// hold a run of line pixels over half its height or width: text, check boxes and colour cells
// never make runs that long. The top line may be broken by the caption: it is the first row
// whose line pixels reach both side lines.
FrameLines findFrame(const QImage& image, const QRect& group, QRgb background)
{
    FrameLines lines;
    // The comparison is strict after an integer division: in a group 137 pixels wide the half is
    // 68, so a run of 69 is the shortest that counts.
    const auto rowIsLine = [&](int y) {
        return longestRun(image, {group.left(), y}, {1, 0}, group.width(), background) >
               group.width() / 2;
    };
    const auto columnIsLine = [&](int x) {
        return longestRun(image, {x, group.top()}, {0, 1}, group.height(), background) >
               group.height() / 2;
    };
    // Each scan starts at the outer edge and moves inwards, and the test for a negative value in
    // the loop condition stops it at the first hit. The outermost line therefore wins over
    // anything inside the group.
    for (int x = group.left(); x <= group.right() && lines.left < 0; ++x)
        if (columnIsLine(x))
            lines.left = x;
    for (int x = group.right(); x >= group.left() && lines.right < 0; --x)
        if (columnIsLine(x))
            lines.right = x;
    for (int y = group.bottom(); y >= group.top() && lines.bottom < 0; --y)
        if (rowIsLine(y))
            lines.bottom = y;
    // The search for the top line measures from both sides. Without two separate side lines it
    // cannot run, and top stays at -1.
    if (lines.left < 0 || lines.right <= lines.left)
        return lines;
    // A rounded corner may start the line a pixel or two inside the side line.
    const auto reaches = [&](int y, int side, int step) {
        // Four line pixels in a row must start at the side or up to two pixels further in; step is
        // 1 from the left side and -1 from the right. A row that only crosses the side line has
        // too short a run and fails.
        for (int inset = 0; inset <= 2; ++inset)
            if (longestRun(image, {side + inset * step, y}, {step, 0}, 4, background) == 4)
                return true;
        return false;
    };
    // Only the two ends of the row are tested, so the gap that the caption makes between them does
    // no harm.
    for (int y = group.top(); y <= group.bottom() && lines.top < 0; ++y)
        if (reaches(y, lines.left, 1) && reaches(y, lines.right, -1))
            lines.top = y;
    return lines;
}

} // namespace

TEST_F(Properties, FormDataAtTheScreenResolution)
{
    const auto dialog = open();
    // Sizes below are design units; scaling them here lets the same numbers hold at other screen
    // resolutions.
    const auto s = [](int design) { return ScaleDesign(design); };
    EXPECT_EQ(dialog->Caption(), "Quorvane Properties");
    EXPECT_EQ(dialog->size(), QSize(s(353), s(340)));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()); // fixed dialog border
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog->Owner(), main.get());

    // The rectangle is relative to the named parent, so the check boxes are measured from the
    // corner of GroupBox2 and not from the dialog.
    struct Place {
        const char* name;
        QWidget* control;
        QWidget* parent;
        QRect design;
    };
    const std::vector<Place> places {
        {"RadioGroup1", dialog->RadioGroup1, dialog.get(), {208, 8, 137, 105}},
        {"RadioGroup2", dialog->RadioGroup2, dialog.get(), {8, 8, 193, 105}},
        {"GroupBox1", dialog->GroupBox1, dialog.get(), {8, 200, 337, 73}},
        {"BitBtn1", dialog->BitBtn1, dialog.get(), {60, 288, 89, 33}},
        {"BitBtn2", dialog->BitBtn2, dialog.get(), {204, 288, 89, 33}},
        {"GroupBox2", dialog->GroupBox2, dialog.get(), {8, 120, 337, 73}},
        {"CheckBox1", dialog->CheckBox1, dialog->GroupBox2, {64, 20, 241, 17}},
        {"CheckBox2", dialog->CheckBox2, dialog->GroupBox2, {64, 46, 241, 17}},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.control->parentWidget(), p.parent) << p.name;
        EXPECT_EQ(p.control->geometry(), QRect(s(p.design.x()), s(p.design.y()),
                                               s(p.design.width()), s(p.design.height())))
            << p.name;
    }
    // The picker keeps whole cells of its scaled size.
    EXPECT_EQ(dialog->ColorGrid1->parentWidget(), dialog->GroupBox1);
    EXPECT_EQ(dialog->ColorGrid1->pos(), QPoint(s(16), s(21)));
    // The integer division comes first and drops the rest: a scaled width of 380 gives 47 * 8 =
    // 376, which eight columns share evenly. The height is rounded down to two equal rows in the
    // same way.
    EXPECT_EQ(dialog->ColorGrid1->width(), s(304) / 8 * 8);
    EXPECT_EQ(dialog->ColorGrid1->height(), s(40) / 2 * 2);
    EXPECT_EQ(dialog->ColorGrid1->GridOrdering(), TGridOrdering::go8x2);
    // Clicking a colour must not take the focus, and the picker is therefore no stop in the tab
    // order.
    EXPECT_EQ(dialog->ColorGrid1->focusPolicy(), Qt::NoFocus);

    // Captions exactly, blanks and access letters included.
    EXPECT_EQ(title(dialog->RadioGroup1), " Tray Icon &Style ");
    EXPECT_EQ(title(dialog->RadioGroup2), " CPU Polling &Frequency ");
    EXPECT_EQ(title(dialog->GroupBox1), " Statistics &Colors (Left/Right click to change) ");
    EXPECT_EQ(title(dialog->GroupBox2), " &Preferences ");
    EXPECT_EQ(dialog->CheckBox1->Caption(), "Statistics window always on top");
    EXPECT_EQ(dialog->CheckBox2->Caption(), "Display statistics on startup");
    EXPECT_EQ(dialog->BitBtn1->Caption(), "OK");
    EXPECT_EQ(dialog->BitBtn2->Caption(), "Cancel");
    EXPECT_EQ(dialog->RadioGroup1->Items(),
              (std::vector<std::string> {"Green", "Blue", "Traffic Light"}));
    EXPECT_EQ(dialog->RadioGroup2->Items(),
              (std::vector<std::string> {"50 ms", "100 ms", "250 ms", "500 ms", "1 s", "2 s"}));
    EXPECT_EQ(dialog->RadioGroup1->Columns(), 1);
    EXPECT_EQ(dialog->RadioGroup2->Columns(), 2);
    // "500 ms" heads the right column.
    EXPECT_EQ(dialog->RadioGroup2->Button(3)->y(), dialog->RadioGroup2->Button(0)->y());
    EXPECT_GT(dialog->RadioGroup2->Button(3)->x(), dialog->RadioGroup2->Button(2)->x());

    EXPECT_TRUE(dialog->BitBtn1->IsDefaultButton());
    EXPECT_EQ(dialog->BitBtn1->ModalResult(), mrOk);
    EXPECT_TRUE(dialog->BitBtn2->IsCancelButton());
    EXPECT_EQ(dialog->BitBtn2->ModalResult(), mrCancel);
    // Cancel has no handler of its own; its modal result alone closes the dialog.
    EXPECT_FALSE(dialog->BitBtn2->OnClick);
}

TEST_F(Properties, TabOrderVisitsOneStopPerControl)
{
    const auto dialog = open();
    std::vector<QWidget*> stops;
    // The focus chain is a ring, so the walk ends when it returns to its starting button. That
    // button must stay in the chain or the loop would not end.
    QWidget* w = dialog->RadioGroup1->Button(0);
    do {
        // The chain also holds the dialog, labels or frames without tab focus, and hidden widgets;
        // these are filtered out.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog.get()) && w != dialog.get())
            stops.push_back(w);
        w = w->nextInFocusChain();
    } while (w != dialog->RadioGroup1->Button(0));
    // A radio group is a single stop, at its selected button: style 0 and frequency 3 when there
    // is no file. Both buttons come before the check boxes, although they stand below them.
    const std::vector<QWidget*> expected {dialog->RadioGroup1->Button(0),
                                          dialog->RadioGroup2->Button(3),
                                          dialog->BitBtn1,
                                          dialog->BitBtn2,
                                          dialog->CheckBox1,
                                          dialog->CheckBox2};
    EXPECT_EQ(stops, expected);
}

TEST_F(Properties, NoFileShowsTheDefaultsAndOkCreatesTheSixKeys)
{
    const auto dialog = open();
    EXPECT_EQ(dialog->RadioGroup2->ItemIndex(), 3);
    EXPECT_EQ(dialog->RadioGroup1->ItemIndex(), 0);
    EXPECT_FALSE(dialog->CheckBox1->Checked());
    EXPECT_FALSE(dialog->CheckBox2->Checked());
    EXPECT_EQ(dialog->ColorGrid1->ForegroundIndex(), 9);
    EXPECT_EQ(dialog->ColorGrid1->BackgroundIndex(), 15);

    markMainForm();
    dialog->BitBtn1->click();
    // OK writes all six keys even though the user changed nothing, so a missing file is filled
    // with the defaults.
    EXPECT_EQ(writes(), (std::vector<std::string> {
                            "Settings/Frequency=3", "Settings/Style=0", "Settings/AlwaysOnTop=0",
                            "Settings/StartStats=0", "Settings/ForegroundColor=9",
                            "Settings/BackgroundColor=15"}));
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    // All five running values taken over again.
    EXPECT_EQ(main->Timer1->Interval(), 500u);
    EXPECT_EQ(main->IconLetter, 'L');
    EXPECT_FALSE(main->StatsOnTop);
    // Colours keep red in the lowest byte, so this is red, from cell 9.
    EXPECT_EQ(main->GraphForeColor, 0x0000FF);
    EXPECT_EQ(main->GraphBackColor, 0xFFFFFF);
    // The grid line colour is not a setting of its own: it comes out black on this white
    // background and white on a black one.
    EXPECT_EQ(main->GridLineColor, 0x000000);
}

TEST_F(Properties, ReadsTheSixKeysInOrder)
{
    profile.files["QUORVANE.INI"] = "[Settings]\nFrequency=1\n";
    // The dialog is built by hand because the open helper clears the recorded calls after
    // creation, and those reads are what this test needs.
    auto dialog = std::make_unique<TForm3>(main.get());
    profile.calls.clear();
    dialog->DoCreate();
    EXPECT_EQ(profile.keysOf("read"),
              (std::vector<std::string> {"Settings/Frequency", "Settings/Style",
                                         "Settings/AlwaysOnTop", "Settings/StartStats",
                                         "Settings/ForegroundColor", "Settings/BackgroundColor"}));
    for (const auto& call : profile.calls)
        EXPECT_EQ(call.fileName, "QUORVANE.INI");
    EXPECT_EQ(dialog->RadioGroup2->ItemIndex(), 1);
}

TEST_F(Properties, OkWritesAndAppliesWhatTheUserChose)
{
    const auto dialog = open("[Settings]\nFrequency=3\nStyle=0\nAlwaysOnTop=1\n");
    markMainForm();
    dialog->RadioGroup2->Button(5)->click(); // "2 s"
    dialog->RadioGroup1->Button(1)->click(); // "Blue"
    // The file had this box set, so the change must reach both the written key and the main form.
    dialog->CheckBox1->setChecked(false);
    dialog->CheckBox2->setChecked(true);
    clickCell(dialog->ColorGrid1, 12, Qt::LeftButton);
    clickCell(dialog->ColorGrid1, 0, Qt::RightButton);
    dialog->BitBtn1->click();
    EXPECT_EQ(writes(), (std::vector<std::string> {
                            "Settings/Frequency=5", "Settings/Style=1", "Settings/AlwaysOnTop=0",
                            "Settings/StartStats=1", "Settings/ForegroundColor=12",
                            "Settings/BackgroundColor=0"}));
    EXPECT_EQ(main->Timer1->Interval(), 2000u);
    EXPECT_EQ(main->IconLetter, 'R');
    EXPECT_FALSE(main->StatsOnTop);
    // Blue on black with white grid lines.
    EXPECT_EQ(main->GraphForeColor, 0xFF0000);
    EXPECT_EQ(main->GraphBackColor, 0x000000);
    EXPECT_EQ(main->GridLineColor, 0xFFFFFF);
    // The start-up preference waits for the next start.
    EXPECT_FALSE(main->StatsAtStartup);
}

TEST_F(Properties, OutOfRangeFileValues)
{
    const auto dialog = open("[Settings]\nFrequency=-7\nStyle=9\nForegroundColor=33\n");
    // A frequency below the list means no selection, so -7 becomes -1 and no button is checked.
    EXPECT_EQ(dialog->RadioGroup2->ItemIndex(), -1);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(dialog->RadioGroup2->Button(i)->isChecked()) << i;
    // A style past the end becomes the last entry: 9 turns into 2.
    EXPECT_EQ(dialog->RadioGroup1->ItemIndex(), 2);
    EXPECT_TRUE(dialog->RadioGroup1->Button(2)->isChecked());
    // The picker has 16 cells, but an index from the file beyond them is kept and not cut to 15.
    EXPECT_EQ(dialog->ColorGrid1->ForegroundIndex(), 33);

    markMainForm();
    main->Timer1->SetInterval(250);
    dialog->BitBtn1->click();
    // OK writes back what the controls hold, not the text that was read: -7 is stored as -1 and 9
    // as 2, while 33 survives unchanged.
    EXPECT_EQ(writes(), (std::vector<std::string> {
                            "Settings/Frequency=-1", "Settings/Style=2", "Settings/AlwaysOnTop=0",
                            "Settings/StartStats=0", "Settings/ForegroundColor=33",
                            "Settings/BackgroundColor=15"}));
    EXPECT_EQ(main->Timer1->Interval(), 250u); // no frequency selected: unchanged
    EXPECT_EQ(main->IconLetter, 'S');
    // The expected value is asked from the form because index 33 belongs to no cell of the picker.
    EXPECT_EQ(main->GraphForeColor, main->PaletteColor(33));

    // A picked cell replaces the kept index.
    const auto again = open("[Settings]\nForegroundColor=33\n");
    clickCell(again->ColorGrid1, 2, Qt::LeftButton);
    again->BitBtn1->click();
    EXPECT_EQ(writes()[4], "Settings/ForegroundColor=2");
}

TEST_F(Properties, OneCellForBothRolesStoresItTwice)
{
    const auto dialog = open();
    // The second click gives the cell the other role and must not take away the first one.
    clickCell(dialog->ColorGrid1, 11, Qt::LeftButton);
    clickCell(dialog->ColorGrid1, 11, Qt::RightButton);
    dialog->BitBtn1->click();
    EXPECT_EQ(writes()[4], "Settings/ForegroundColor=11");
    EXPECT_EQ(writes()[5], "Settings/BackgroundColor=11");
    EXPECT_EQ(main->GraphForeColor, 0x00FFFF);
    EXPECT_EQ(main->GraphBackColor, 0x00FFFF);
    // The contrast is worked out from the yellow background, so the grid stays visible even when
    // the graph colours are equal.
    EXPECT_EQ(main->GridLineColor, 0x000000);
}

TEST_F(Properties, CancelWritesAndAppliesNothing)
{
    // The Cancel button and the window's close box must end the same way. The first round stores
    // nothing, so the second opens on the same defaults.
    for (const bool closeBox : {false, true}) {
        const auto dialog = open();
        markMainForm();
        const int result = runModal(*dialog, [&] {
            // Every control is changed first; otherwise an OK that slipped through could write
            // values equal to the old ones and go unnoticed.
            dialog->RadioGroup2->Button(0)->click();
            dialog->RadioGroup1->Button(2)->click();
            dialog->CheckBox1->setChecked(true);
            dialog->CheckBox2->setChecked(true);
            clickCell(dialog->ColorGrid1, 3, Qt::LeftButton);
            clickCell(dialog->ColorGrid1, 4, Qt::RightButton);
            if (closeBox)
                dialog->close();
            else
                dialog->BitBtn2->click();
        });
        EXPECT_EQ(result, mrCancel) << closeBox;
        EXPECT_TRUE(writes().empty()) << closeBox;
        EXPECT_EQ(main->Timer1->Interval(), 2000u);
        EXPECT_EQ(main->IconLetter, 'X');
        EXPECT_TRUE(main->StatsOnTop);
        EXPECT_EQ(main->GraphForeColor, 0x123456);
        EXPECT_EQ(main->GraphBackColor, 0x654321);
        EXPECT_EQ(main->GridLineColor, 0x111111);
    }
}

TEST_F(Properties, AFailedWriteIsReportedAppliesNothingAndStillCloses)
{
    const auto dialog = open();
    markMainForm();
    // Two writes succeed and the third raises an error.
    profile.failWritesAfter = 2;
    const int result = runModal(*dialog, [&] {
        dialog->RadioGroup2->Button(0)->click();
        dialog->BitBtn1->click();
    });
    // The error ends the handler, not the click: the dialog still closes with the result of its OK
    // button.
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(dialog->isVisible());
    // The third write fails; the keys after it are not tried.
    EXPECT_EQ(writes(), (std::vector<std::string> {"Settings/Frequency=0", "Settings/Style=0",
                                                   "Settings/AlwaysOnTop=0"}));
    const std::string file = profile.files["QUORVANE.INI"];
    EXPECT_NE(file.find("Frequency=0"), std::string::npos) << file;
    // The failed key was attempted but did not reach the file, while the keys written before it
    // stay there.
    EXPECT_EQ(file.find("AlwaysOnTop"), std::string::npos) << file;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to write to QUORVANE.INI.");
    EXPECT_EQ(boxes.boxes[0].caption, "Quorvane");
    EXPECT_EQ(boxes.boxes[0].flags & MB_ICONERROR, MB_ICONERROR);
    // The file already holds Frequency=0, yet the timer keeps its old interval. Values are applied
    // only after all the writes have succeeded, so the main form is not left half changed.
    EXPECT_EQ(main->Timer1->Interval(), 2000u);
    EXPECT_EQ(main->IconLetter, 'X');
    EXPECT_EQ(main->GraphForeColor, 0x123456);
}

TEST_F(Properties, EnterIsOkAndEscIsCancel)
{
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        const auto dialog = open();
        const int result = runModal(*dialog, [&] {
            QWidget* focus = dialog->RadioGroup2->Button(3);
            focus->setFocus();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // The key goes to a radio button, which does not use it, so it has to travel up to the
            // dialog to press OK or Cancel.
            QApplication::sendEvent(focus, &press);
        });
        EXPECT_EQ(result, key == Qt::Key_Return ? mrOk : mrCancel);
        // Enter writes the six keys; Esc writes none.
        EXPECT_EQ(writes().size(), key == Qt::Key_Return ? 6u : 0u);
    }
}

TEST_F(Properties, TheMenuCommandRecomputesTheChartSpanHoweverTheDialogEnds)
{
    auto stats = std::make_unique<TForm2>();
    Form2 = stats.get();
    stats->FormCreate(stats.get());
    // The expected spans depend on this width: one pixel stands for one timer interval, so 362
    // pixels at 2 s make 724 seconds.
    ASSERT_EQ(Form2->Image1->Width(), 362);

    struct Case {
        const char* name;
        std::function<void(TForm3&)> act;
        const char* span;
    };
    const auto pick = [](int frequency) {
        // The number is captured by value because the returned function runs after this call has
        // ended.
        return [frequency](TForm3& d) { d.RadioGroup2->Button(frequency)->click(); };
    };
    // The cases share one main form and run in this order. The second leaves 50 ms in force: 362 *
    // 0.05 is 18.1, shown as 18. The three after it pick 2 s without applying it, so a wrongly
    // applied choice would show 724.
    const std::vector<Case> cases {
        {"OK with 2 s",
         [&](TForm3& d) {
             pick(5)(d);
             d.BitBtn1->click();
         },
         "724"},
        {"OK with 50 ms",
         [&](TForm3& d) {
             pick(0)(d);
             d.BitBtn1->click();
         },
         "18"},
        {"Cancel",
         [&](TForm3& d) {
             pick(5)(d);
             d.BitBtn2->click();
         },
         "18"},
        {"close box",
         [&](TForm3& d) {
             pick(5)(d);
             d.close();
         },
         "18"},
        {"failed write",
         [&](TForm3& d) {
             // With zero, the very first write fails and nothing of this choice is stored.
             profile.failWritesAfter = 0;
             pick(5)(d);
             d.BitBtn1->click();
         },
         "18"},
    };
    for (const Case& c : cases) {
        // The last four cases expect the same text, so it is spoiled before each one to prove that
        // it was computed again.
        main->SpanText = "stale";
        TForm3* seen = nullptr;
        QTimer::singleShot(0, [&] {
            // The menu command creates the dialog itself, so the test has to find it from inside
            // the modal loop. After the click, the pointer is only compared with null, since the
            // dialog may be gone by then.
            seen = dynamic_cast<TForm3*>(QApplication::activeModalWidget());
            if (seen)
                c.act(*seen);
        });
        main->Properties1->Click();
        ASSERT_NE(seen, nullptr) << c.name;
        EXPECT_EQ(main->SpanText, c.span) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    }
    // Only the case with the failed write reports an error.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    stats.reset();
    Form2 = nullptr;
}

TEST_F(Properties, GroupFramesHoldTheirControlsAndCarryTheCaptionOnTheLine)
{
    // Run again by ctest at other text sizes (QT_FONT_DPI): make sure that size took hold.
    if (const char* dpi = std::getenv("QT_FONT_DPI")) {
        ASSERT_EQ(ScreenPixelsPerInch(), std::atoi(dpi));
    }
    const auto dialog = open();
    const QImage image = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At a ratio of one, widget coordinates can be used directly as pixel positions in the
    // picture.
    ASSERT_EQ(image.devicePixelRatio(), 1.0);
    ASSERT_EQ(image.size(), dialog->size());

    for (QGroupBox* group : std::initializer_list<QGroupBox*> {
             dialog->RadioGroup1, dialog->RadioGroup2, dialog->GroupBox1, dialog->GroupBox2}) {
        const std::string name = group->title().toStdString();
        const QRect box = group->geometry();
        const QRgb background = group->palette().color(QPalette::Window).rgb();
        const FrameLines lines = findFrame(image, box, background);
        ASSERT_GE(lines.top, 0) << name;
        ASSERT_GE(lines.bottom, 0) << name;
        ASSERT_GE(lines.left, 0) << name;
        ASSERT_GE(lines.right, 0) << name;

        // Every control of the group stands inside its frame, clear of every line.
        int firstChildTop = box.bottom();
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A hidden child is not in the picture, so its position says nothing about the frame.
            if (!child->isVisibleTo(dialog.get()))
                continue;
            // A child's geometry is relative to its group, while the frame lines are in dialog
            // pixels. At design size, a check box at (64, 20) in the group at (8, 120) moves to
            // (72, 140).
            const QRect at = child->geometry().translated(box.topLeft());
            const std::string what = name + " / " + child->metaObject()->className() + " " +
                                     child->property("text").toString().toStdString();
            EXPECT_GT(at.top(), lines.top) << what;
            EXPECT_LT(at.bottom(), lines.bottom) << what;
            EXPECT_GT(at.left(), lines.left) << what;
            EXPECT_LT(at.right(), lines.right) << what;
            firstChildTop = std::min(firstChildTop, at.top());
        }

        // The caption's ink, above the controls, reaches above and below the top line.
        int inkTop = -1;
        int inkBottom = -1;
        // The search stops above the first control so that its text is not taken for the caption.
        // The maximum makes sure that the row of the frame line itself is still covered.
        for (int y = box.top(); y < std::max(firstChildTop, lines.top + 1); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (qGray(image.pixel(x, y)) < 0x80) {
                    // The first dark row is kept and the last one overwritten, which gives the
                    // full height of the caption's ink.
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                }
        ASSERT_GE(inkTop, 0) << name << ": no caption";
        // The two strict comparisons together require ink on both sides of the line, so the
        // caption sits across it and does not merely touch it.
        EXPECT_LT(inkTop, lines.top) << name << ": caption below the frame line";
        EXPECT_GT(inkBottom, lines.top) << name << ": caption above the frame line";
    }
}
