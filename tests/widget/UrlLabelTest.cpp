// The link label: colours while the left button is held, what a click opens, the hand
// cursor and the "Copy" menu.

#include "components/UrlLabel.h"
#include "platform/api/Clipboard.h"
#include "platform/forms/Screen.h"
#include "platform/linux/DesktopShellOpen.h"
#include "resources/HandCursor.h"
#include "support/EventLoop.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// TColor holds blue in the high byte and red in the low one, so 0xFF0000 is pure blue, not red.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kPurple = 0x800080;

// Receives what the desktop would have opened, for the schemes the tests use.
class UrlRecorder final : public QObject {
    Q_OBJECT
public:
    // QDesktopServices looks the slot up by the name "open" through the meta-object, so that
    // method has to stay Q_INVOKABLE and keep its name.
    UrlRecorder()
    {
        for (const char* scheme : {"mailto", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        // URL handlers are process-wide. Each scheme set in the constructor is cleared here, or
        // later tests would still have their URLs routed to this object.
        for (const char* scheme : {"mailto", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    Q_INVOKABLE void open(const QUrl& url) { urls.push_back(url.toString()); }

    std::vector<QString> urls;
};

class UrlLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::RegisterCursorResources();
        m_form = std::make_unique<QWidget>();
        m_form->resize(300, 100);
        label = std::make_unique<TUrlLabel>(m_form.get());
        // The size matters to the mouse helpers: {5, 5} lies inside the 200 by 20 label and {250,
        // 5} lies outside it. Auto-sizing goes off before the caption is set, so the text cannot
        // change those bounds.
        label->SetBounds(10, 10, 200, 20);
        label->SetAutoSize(false);
        label->SetCaption("someone@example.com");
    }
    void TearDown() override
    {
        // The form is the label's Qt parent and would delete it as a child. The label therefore
        // goes first; otherwise its unique_ptr would delete it a second time.
        label.reset();
        m_form.reset();
    }

    void mouse(QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        // Qt reports the buttons still down after the event: a press or double click includes its
        // own button, a release no longer does.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, at, label->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(label.get(), &event);
    }
    void press(Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5})
    {
        mouse(QEvent::MouseButtonPress, button, at);
    }
    void release(Qt::MouseButton button = Qt::LeftButton, QPoint at = {5, 5})
    {
        mouse(QEvent::MouseButtonRelease, button, at);
    }
    void click()
    {
        press();
        release();
    }

    std::unique_ptr<QWidget> m_form;
    std::unique_ptr<TUrlLabel> label;
};

TEST_F(UrlLabelTest, StartsBlueUnderlinedWithPurpleAsActiveColourAndNoUrl)
{
    EXPECT_EQ(label->FontColor(), kBlue);
    EXPECT_EQ(label->ActiveColor(), kPurple);
    EXPECT_TRUE(label->font().underline());
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(label->URL(), "");
    EXPECT_EQ(label->Cursor(), 5);
    ASSERT_NE(label->PopupMenu(), nullptr);
    ASSERT_EQ(label->PopupMenu()->Items().size(), 1u);
    EXPECT_EQ(label->PopupMenu()->Items()[0]->Caption(), "Copy");
}

TEST_F(UrlLabelTest, ClickOpensTheUrlWhileTheLabelIsStillPurple)
{
    FakeShellOpen shell;
    ScopedBackend<IShellOpen> scope(shell);
    std::vector<TColor> colourDuringOpen;
    // Runs inside the shell call and so catches the colour at that moment. After release() returns
    // the label is already blue again.
    shell.duringCall = [&] { colourDuringOpen.push_back(label->FontColor()); };
    std::vector<std::string> order;
    label->OnClick = [&](TComponent*) {
        // The number of shell calls made so far is part of the entry, so "click:0" shows that
        // OnClick ran before anything was opened.
        order.push_back("click:" + std::to_string(shell.calls.size()));
    };
    label->OnMouseDown = [&](TComponent*, TMouseButton, int, int) {
        order.push_back("down:" + std::to_string(label->FontColor()));
    };
    label->OnMouseUp = [&](TComponent*, TMouseButton, int, int) {
        order.push_back("up:" + std::to_string(label->FontColor()));
    };
    label->SetURL("mailto:someone@example.com");

    press();
    EXPECT_EQ(label->FontColor(), kPurple);
    EXPECT_TRUE(shell.calls.empty()) << "nothing opens at the press";
    release();

    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].operation, "open");
    EXPECT_EQ(shell.calls[0].file, "mailto:someone@example.com");
    EXPECT_EQ(shell.calls[0].parameters, "");
    EXPECT_EQ(shell.calls[0].directory, "");
    EXPECT_EQ(shell.calls[0].showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(colourDuringOpen, std::vector<TColor> {kPurple});
    EXPECT_EQ(label->FontColor(), kBlue);
    // The base label's notifications: press after the colour change, click before the shell
    // call, release after the colour is back.
    EXPECT_EQ(order, (std::vector<std::string> {"down:" + std::to_string(kPurple), "click:0",
                                                "up:" + std::to_string(kBlue)}));
}

TEST_F(UrlLabelTest, TargetFollowsTheTrimmingRule)
{
    struct Case {
        std::string url;
        std::string caption;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"mailto:a@example.com", "caption", {"mailto:a@example.com"}},
        {"", "b@example.com", {"b@example.com"}},
        {" \t ", "b@example.com", {"b@example.com"}},
        {"\x01\x1f", "b@example.com", {"b@example.com"}},
        // Only the test is trimmed: the target goes out as stored.
        {" mailto:c@example.com\t", "caption", {" mailto:c@example.com\t"}},
        {"", " \t", {}},
        {"  ", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        // A new fake for each case starts with no calls, so one case's target cannot show up in
        // the next.
        FakeShellOpen shell;
        ScopedBackend<IShellOpen> scope(shell);
        label->SetURL(c.url);
        label->SetCaption(c.caption);
        click();
        std::vector<std::string> opened;
        for (const auto& call : shell.calls)
            opened.push_back(call.file);
        EXPECT_EQ(opened, c.opened) << "URL '" << c.url << "' caption '" << c.caption << "'";
        // The colour comes back even in the cases where there was nothing to open.
        EXPECT_EQ(label->FontColor(), kBlue);
    }
}

TEST_F(UrlLabelTest, ClickReachesTheDesktopOpener)
{
    // Uses the real opener, which ends in QDesktopServices, where the recorder's handlers catch
    // the URL. It is declared before the scope so that it outlives it.
    const auto opener = MakeDesktopShellOpen();
    ScopedBackend<IShellOpen> scope(*opener);
    UrlRecorder desktop;
    // The label passes the leading space on as stored, yet the recorder expects the URL without
    // it.
    label->SetURL(" mailto:someone@example.com");
    click();
    label->SetURL("");
    // URL and caption are both blank here, so this click adds nothing: three clicks, two recorded
    // URLs.
    label->SetCaption("   ");
    click();
    label->SetURL("https://example.com/quorvane");
    click();
    EXPECT_EQ(desktop.urls, (std::vector<QString> {"mailto:someone@example.com",
                                                   "https://example.com/quorvane"}));
}

TEST_F(UrlLabelTest, ReleaseOffTheLabelRestoresTheColourAndOpensNothing)
{
    FakeShellOpen shell;
    ScopedBackend<IShellOpen> scope(shell);
    label->SetURL("mailto:someone@example.com");
    press();
    EXPECT_EQ(label->FontColor(), kPurple);
    // The label still receives this release although x = 250 is past its width of 200, just as Qt
    // sends a release to the widget that took the press.
    release(Qt::LeftButton, {250, 5});
    EXPECT_EQ(label->FontColor(), kBlue);
    EXPECT_TRUE(shell.calls.empty());

    // Back on the label, the next click works again.
    click();
    EXPECT_EQ(shell.calls.size(), 1u);
}

TEST_F(UrlLabelTest, DoubleClickOpensOnce)
{
    FakeShellOpen shell;
    ScopedBackend<IShellOpen> scope(shell);
    label->SetURL("mailto:someone@example.com");
    click();
    // Qt delivers the second press of a double click as MouseButtonDblClick instead of a press. It
    // turns the label purple like a press, but the release after it must not open the target
    // again.
    mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, {5, 5});
    EXPECT_EQ(label->FontColor(), kPurple);
    release();
    EXPECT_EQ(label->FontColor(), kBlue);
    EXPECT_EQ(shell.calls.size(), 1u);
}

TEST_F(UrlLabelTest, OtherButtonsChangeNoColourAndOpenNothing)
{
    FakeShellOpen shell;
    ScopedBackend<IShellOpen> scope(shell);
    label->SetURL("mailto:someone@example.com");
    // Neither blue nor purple, so a switch to the active colour or a reset to the default would
    // both be noticed.
    label->SetFontColor(0x123456);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        press(button);
        EXPECT_EQ(label->FontColor(), 0x123456);
        release(button);
        EXPECT_EQ(label->FontColor(), 0x123456);
    }
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(UrlLabelTest, ActiveColourChangeShowsAtTheNextPress)
{
    label->SetActiveColor(0x00FF00);
    EXPECT_EQ(label->FontColor(), kBlue) << "setting it changes nothing shown";
    FakeShellOpen shell;
    ScopedBackend<IShellOpen> scope(shell);
    // No URL is set, so this click opens the caption; the fake keeps that away from the desktop.
    press();
    EXPECT_EQ(label->FontColor(), 0x00FF00);
    release();
    EXPECT_EQ(label->FontColor(), kBlue);
}

TEST_F(UrlLabelTest, CopyPutsTheCaptionNotTheUrlOnTheClipboard)
{
    label->SetURL("mailto:someone@example.com");
    label->SetCaption("Someone <someone@example.com>");
    Clipboard()->SetAsText("before");

    // Choose "Copy" from the menu the right click opens.
    bool menuSeen = false;
    // Queued before the event is sent, because the menu runs its own loop inside sendEvent and the
    // timer has to fire there. If no menu is open, menuSeen stays false and the test fails instead
    // of crashing.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuSeen = true;
        // value(0) yields null for an empty menu where at(0) would assert. Return then triggers
        // the active action.
        menu->setActiveAction(menu->actions().value(0));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, label->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(label.get(), &event);

    EXPECT_TRUE(menuSeen);
    EXPECT_EQ(label->FontColor(), kBlue);
    // "before" marks the old content, so the wait ends as soon as the copy has replaced it, even
    // if that happens after the menu has closed.
    EXPECT_TRUE(runUntil(3000, [] { return Clipboard()->AsText() != "before"; }));
    EXPECT_EQ(Clipboard()->AsText(), "Someone <someone@example.com>");
    // Read through Qt as well, to show that the text reached the application's clipboard and not
    // only the wrapper.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Someone <someone@example.com>"));
}

TEST_F(UrlLabelTest, EveryLabelShowsTheHandRegisteredAsCursorFive)
{
    // Empties entry 5 first, so the hand found below can only come from constructing the second
    // label. The first label, built earlier, must pick it up as well.
    Screen->SetCursors(5, 0);
    auto second = std::make_unique<TUrlLabel>(m_form.get());
    const HCURSOR hand = LoadCursorA(HInstance, "HAND");
    ASSERT_NE(hand, 0u);
    EXPECT_EQ(Screen->Cursors(5), hand);
    for (QWidget* w : {static_cast<QWidget*>(label.get()), static_cast<QWidget*>(second.get())}) {
        // Without this attribute cursor() would return the parent's cursor, and the checks below
        // would say nothing about the label.
        ASSERT_TRUE(w->testAttribute(Qt::WA_SetCursor));
        const QCursor cursor = w->cursor();
        EXPECT_EQ(cursor.hotSpot(), QPoint(5, 0));
        // QImage comparison depends on the pixel format, so the pixmap's image is converted before
        // it is compared.
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                  resources::HandCursorImage());
    }

    // Another cursor registered under 5 replaces the hand on both labels.
    Screen->SetCursors(5, 0);
    // With handle 0 under 5 the labels have no cursor of their own left and fall back to their
    // parent's.
    EXPECT_FALSE(label->testAttribute(Qt::WA_SetCursor));
    EXPECT_FALSE(second->testAttribute(Qt::WA_SetCursor));
}

} // namespace

#include "UrlLabelTest.moc"
