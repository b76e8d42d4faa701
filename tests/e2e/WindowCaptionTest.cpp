// A shown form's new caption written straight to the X server: the window's title
// properties say it as Qt would have written them, and Qt's own title (the accessible name)
// catches up whenever Qt would otherwise be left with, or write, an old one. Run on a real X
// display by chart_window.sh; the properties are read back from the server.

#include "XcbTestDisplay.h"
#include "platform/base/Backend.h"
#include "platform/forms/Forms.h"
#include "platform/forms/WindowCaptions.h"
#include "platform/linux/XcbWindowCaptions.h"

#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = qtConnection();
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// The property's bytes as the server has them, and its type.
struct Property {
    std::string bytes;
    xcb_atom_t type = XCB_ATOM_NONE;
};

Property property(xcb_window_t window, xcb_atom_t name)
{
    xcb_connection_t* c = qtConnection();
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    Property p;
    if (reply) {
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        p.type = reply->type;
    }
    std::free(reply);
    return p;
}

// Counts the captions that went past Qt; told to, declines them all (as on a display where
// it cannot write), so that Qt sets them.
class CountingCaptions final : public IWindowCaptions {
public:
    bool write(QWidget& window, const QString& caption) override
    {
        if (decline || !m_real->write(window, caption))
            return false;
        ++written;
        return true;
    }
    bool decline = false;
    int written = 0;

private:
    std::unique_ptr<IWindowCaptions> m_real = MakeXcbWindowCaptions();
};

// A form whose native window can be made anew.
class Remakeable final : public TForm {
public:
    void remake()
    {
        destroy();
        create();
    }
};

class WindowCaptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qtConnection())
            GTEST_SKIP() << "needs Qt on an X display";
        m_scope = std::make_unique<ScopedBackend<IWindowCaptions>>(m_counting);
        m_form = std::make_unique<Remakeable>();
        m_form->SetCaption("Form2");
        m_form->setGeometry(100, 100, 300, 100);
        m_form->Show();
        settle();
    }

    void TearDown() override
    {
        m_form.reset();
        m_scope.reset();
    }

    // Events read, requests written, and the server done with them.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            roundTrip(qtConnection());
            QThread::msleep(5);
        }
    }

    xcb_window_t window() const { return static_cast<xcb_window_t>(m_form->winId()); }

    // Both title properties say `text` as Qt writes them: UTF-8 in _NET_WM_NAME and, for a
    // text Latin-1 holds, Latin-1 in WM_NAME.
    void expectTitle(const QString& text) const
    {
        const Property net = property(window(), atom("_NET_WM_NAME"));
        EXPECT_EQ(QString::fromStdString(net.bytes), text);
        EXPECT_EQ(net.type, atom("UTF8_STRING"));
        if (QString::fromLatin1(text.toLatin1()) == text) {
            const Property old = property(window(), XCB_ATOM_WM_NAME);
            EXPECT_EQ(QString::fromLatin1(old.bytes), text);
            EXPECT_EQ(old.type, XCB_ATOM_STRING);
        }
    }

    CountingCaptions m_counting;
    std::unique_ptr<ScopedBackend<IWindowCaptions>> m_scope;
    std::unique_ptr<Remakeable> m_form;
};

TEST_F(WindowCaptionTest, AShownFormsCaptionsReachTheServerPastQt)
{
    // The first caption, given hidden, is Qt's.
    EXPECT_EQ(m_counting.written, 0);
    expectTitle(QStringLiteral("Form2"));
    for (const char* caption :
         {"[5s]  -  CPU Usage: 23 %", "[6s]  -  CPU Usage: 100 %", "Caf\xc3\xa9 \xc2\xb0"}) {
        SCOPED_TRACE(caption);
        m_form->SetCaption(caption);
        settle();
        expectTitle(QString::fromLocal8Bit(caption));
        EXPECT_EQ(m_form->Caption(), caption);
    }
    EXPECT_EQ(m_counting.written, 3);
}

// A text Latin-1 cannot hold is Qt's to encode; the next one goes past Qt again.
TEST_F(WindowCaptionTest, QtTakesATextLatin1CannotHold)
{
    m_form->SetCaption("[5s]  -  CPU Usage: 23 %");
    const std::string wide = "\xce\xa9 23 %"; // Greek capital omega, in UTF-8
    m_form->SetCaption(wide);
    settle();
    EXPECT_EQ(m_counting.written, 1);
    EXPECT_EQ(QString::fromStdString(property(window(), atom("_NET_WM_NAME")).bytes),
              QString::fromUtf8(wide.c_str()));
    EXPECT_EQ(m_form->windowTitle(), QString::fromUtf8(wide.c_str()));
    m_form->SetCaption("[6s]  -  CPU Usage: 50 %");
    settle();
    EXPECT_EQ(m_counting.written, 2);
    expectTitle(QStringLiteral("[6s]  -  CPU Usage: 50 %"));
}

// Qt passes on only a title unlike the one it has: given back the title it last had, after
// others went past it, it must still write it.
TEST_F(WindowCaptionTest, QtGivenBackItsOwnOldTitleStillWritesIt)
{
    m_form->SetCaption("[5s]  -  CPU Usage: 23 %");
    settle();
    m_counting.decline = true;
    m_form->SetCaption("Form2");
    settle();
    expectTitle(QStringLiteral("Form2"));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Form2"));
}

// Qt's title is the accessible name: it catches up when an assistive technology starts
// listening, and Qt writes it on a native window it makes anew.
TEST_F(WindowCaptionTest, QtsTitleCatchesUpForAScreenReaderAndANewWindow)
{
    m_form->SetCaption("[5s]  -  CPU Usage: 23 %");
    settle();
    ASSERT_EQ(m_counting.written, 1);
    QAccessible::setActive(true);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("[5s]  -  CPU Usage: 23 %"));
    QAccessible::setActive(false);

    m_form->SetCaption("[6s]  -  CPU Usage: 67 %");
    settle();
    ASSERT_EQ(m_counting.written, 2);
    m_form->remake();
    m_form->show();
    settle();
    expectTitle(QStringLiteral("[6s]  -  CPU Usage: 67 %"));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("[6s]  -  CPU Usage: 67 %"));
}

// Property notices Qt's connection receives for one window, by atom.
class PropertyNotices final : public QAbstractNativeEventFilter {
public:
    explicit PropertyNotices(xcb_window_t window) : m_window(window)
    {
        qApp->installNativeEventFilter(this);
    }
    ~PropertyNotices() override { qApp->removeNativeEventFilter(this); }
    PropertyNotices(const PropertyNotices&) = delete;
    PropertyNotices& operator=(const PropertyNotices&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notice->window == m_window)
                ++count[notice->atom];
        }
        return false;
    }

    std::map<xcb_atom_t, int> count;

private:
    xcb_window_t m_window;
};

std::uint32_t eventMask(xcb_window_t window)
{
    xcb_connection_t* c = qtConnection();
    auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const std::uint32_t mask = reply ? reply->your_event_mask : 0;
    std::free(reply);
    return mask;
}

// Sets a property of the window from a connection of its own, as the window manager would.
void setFromOutside(xcb_connection_t* other, xcb_window_t window, xcb_atom_t property,
                    xcb_atom_t type, const std::vector<std::uint32_t>& values)
{
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

// Retitled at every sample, a shown window has its property notices off: our writes, and the
// window manager's answers to them, wake neither of Qt's threads. What Qt watched them for
// still reaches it with the structure events: the window maximized (here by another client
// standing in for the window manager: the state set, the window resized) and minimized (the
// state set, the window unmapped). Unmapped, the window has Qt's selection back.
TEST_F(WindowCaptionTest, ShownWindowsNoticesAreOffAndTheWindowManagersStatesStillReachQt)
{
    const std::uint32_t before = eventMask(window());
    ASSERT_TRUE(before & XCB_EVENT_MASK_PROPERTY_CHANGE) << "Qt watches its window's properties";
    PropertyNotices notices(window());
    m_form->SetCaption("[5s]  -  CPU Usage: 23 %");
    m_form->SetCaption("[6s]  -  CPU Usage: 24 %");
    settle();
    ASSERT_EQ(m_counting.written, 2);
    EXPECT_EQ(notices.count[XCB_ATOM_WM_NAME], 0);
    EXPECT_EQ(notices.count[atom("_NET_WM_NAME")], 0);
    EXPECT_EQ(eventMask(window()), before & ~std::uint32_t {XCB_EVENT_MASK_PROPERTY_CHANGE});

    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const char name[] = "the window manager's visible name";
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, window(), atom("_NET_WM_VISIBLE_NAME"),
                        atom("UTF8_STRING"), 8, sizeof name - 1, name);
    roundTrip(other);
    settle();
    EXPECT_EQ(notices.count[atom("_NET_WM_VISIBLE_NAME")], 0);

    QWindow* shown = m_form->windowHandle();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->windowStates(), Qt::WindowNoState);
    setFromOutside(other, window(), atom("_NET_WM_STATE"), XCB_ATOM_ATOM,
                   {atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ")});
    const std::uint32_t size[] = {600, 400};
    xcb_configure_window(other, window(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    roundTrip(other);
    settle();
    EXPECT_EQ(shown->windowStates(), Qt::WindowMaximized);

    setFromOutside(other, window(), atom("_NET_WM_STATE"), XCB_ATOM_ATOM,
                   {atom("_NET_WM_STATE_HIDDEN")});
    setFromOutside(other, window(), atom("WM_STATE"), atom("WM_STATE"), {3 /* iconic */, 0});
    xcb_unmap_window(other, window());
    roundTrip(other);
    settle();
    EXPECT_EQ(shown->windowStates(), Qt::WindowMinimized);
    EXPECT_EQ(eventMask(window()), before);
    xcb_disconnect(other);
}

} // namespace
