/*
 * Finds other programs' windows by title and retitles, raises or restores them, over an xcb
 * connection of its own rather than Qt's. The public methods pass through connected(), which opens
 * the connection and looks up the atoms on the first call and remembers the outcome. The handle
 * findWindow gives out is the plain X window id, so it can outlive the window it names. Where many
 * windows are asked about, the requests go out first and the answers are read afterwards, which
 * saves a round trip for each.
 */
#include "XcbTopLevelWindows.h"

#include "Xcb.h"
#include "platform/base/SysUtils.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

namespace {

using xcb::own;

constexpr std::uint32_t kIconicState = 3;     // ICCCM WM_STATE
constexpr std::uint32_t kSourcePager = 2;     // EWMH: a request on the user's behalf
// A property read counts its limit in 32-bit words: 256 of them are 1024 bytes. A longer title
// comes back cut there, not refused.
constexpr std::uint32_t kMaxTitleWords = 256; // titles longer than 1 KB are never ours

class XcbTopLevelWindows final : public ITopLevelWindows {
public:
    ~XcbTopLevelWindows() override
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    HTOPWND findWindow(const std::string& title) override
    {
        if (!connected())
            return NO_TOPWND;
        // Top-level windows are the root's children, and under a window manager the
        // children of its frames. The server lists them bottom first, so of two windows
        // with the same title the one stacked lower, usually the older one, is found.
        const std::vector<xcb_window_t> topLevel = childrenOf(m_root);
        // One query for each window goes out before the first answer is read, so fifty windows
        // cost about one wait, not fifty.
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(topLevel.size());
        for (xcb_window_t w : topLevel)
            trees.push_back(xcb_query_tree(m_connection, w));
        std::vector<xcb_window_t> candidates;
        for (std::size_t i = 0; i < topLevel.size(); ++i) {
            // The window goes in ahead of its own children: with A (children a1, a2) and B under
            // the root, the order is A, a1, a2, B. The first match in this order wins.
            candidates.push_back(topLevel[i]);
            const auto reply = own(xcb_query_tree_reply(m_connection, trees[i], nullptr));
            // A window closed since the root was listed gives no reply; it stays a candidate
            // without children.
            if (!reply)
                continue;
            const xcb_window_t* kids = xcb_query_tree_children(reply.get());
            candidates.insert(candidates.end(), kids,
                              kids + xcb_query_tree_children_length(reply.get()));
        }
        const std::vector<std::string> titles = titlesOf(candidates);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (sameTitle(titles[i], title))
                return HTOPWND {candidates[i]};
        return NO_TOPWND;
    }

    BOOL setWindowText(HTOPWND window, const std::string& text) override
    {
        if (!connected() || window == NO_TOPWND)
            return FALSE_;
        const auto id = static_cast<xcb_window_t>(window);
        const auto length = static_cast<std::uint32_t>(text.size());
        // Both properties are written because titlesOf prefers _NET_WM_NAME: a title changed in
        // WM_NAME alone would stay hidden behind the old one.
        const xcb_void_cookie_t plain =
            xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                                        XCB_ATOM_STRING, 8, length, text.data());
        const xcb_void_cookie_t utf8 =
            xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE, id, m_netWmName,
                                        m_utf8String, 8, length, text.data());
        // Each check waits for the server, so the new title is there for everyone after.
        const bool plainSet = succeeded(plain);
        // Checked on its own line, as a short-circuit after a failed first check would leave this
        // cookie's result unclaimed in the connection.
        const bool utf8Set = succeeded(utf8);
        return plainSet && utf8Set ? TRUE_ : FALSE_;
    }

    BOOL isIconic(HTOPWND window) override
    {
        if (!connected() || window == NO_TOPWND)
            return FALSE_;
        const auto id = static_cast<xcb_window_t>(window);
        const auto wmState = xcb_get_property(m_connection, 0, id, m_wmState, m_wmState, 0, 2);
        const auto netState =
            xcb_get_property(m_connection, 0, id, m_netWmState, XCB_ATOM_ATOM, 0, 64);
        bool iconic = false;
        // The value length is in bytes, so 4 means at least the state word is there. A window
        // without WM_STATE answers with format 0 and counts as not iconic here.
        if (const auto reply = own(xcb_get_property_reply(m_connection, wmState, nullptr));
            reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4) {
            iconic = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()))[0] ==
                     kIconicState;
        }
        if (const auto reply = own(xcb_get_property_reply(m_connection, netState, nullptr));
            reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            // Bytes to atoms: a length of 12 is 3 atoms. The request above asks for 64 at most.
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            // Adds to the WM_STATE result and never clears it: either property is enough to call
            // the window iconic.
            for (int i = 0; i < count; ++i)
                iconic = iconic || atoms[i] == m_netWmStateHidden;
        }
        return iconic ? TRUE_ : FALSE_;
    }

    BOOL restore(HTOPWND window) override
    {
        // Only the window manager can bring a window back from its icon: ask it to make the
        // window active, which restores it.
        return activate(window) ? TRUE_ : FALSE_;
    }

    BOOL bringToTop(HTOPWND window) override
    {
        if (!connected() || window == NO_TOPWND)
            return FALSE_;
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        const xcb_void_cookie_t raise = xcb_configure_window_checked(
            m_connection, static_cast<xcb_window_t>(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Tells that the server took the request without an error, not that the window is now on
        // top.
        const bool raised = succeeded(raise);
        // Under a window manager the window sits in a frame: the manager raises that.
        const bool activated = activate(window);
        return raised || activated ? TRUE_ : FALSE_;
    }

private:
    // Tries once in the object's life. The flag is set before the attempt, so after a failure
    // later calls return false at once instead of trying the display again.
    bool connected()
    {
        if (m_tried)
            return m_connection != nullptr;
        m_tried = true;
        int screenNumber = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        // xcb_connect returns an object even when it fails, so the error has to be asked for, and
        // the failed connection still has to be released.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps to the screen the display name selects: for ":0.1" screenNumber is 1 and the loop
        // advances once. Running out of screens leaves it.rem at 0.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(c);
            return false;
        }
        // Set only once a screen is found, so a non-null m_connection means that m_root is valid
        // too.
        m_connection = c;
        m_root = it.data->root;
        const std::vector<xcb_atom_t> atoms =
            xcb::internAtoms(c, {"_NET_WM_NAME", "UTF8_STRING", "WM_STATE", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN", "_NET_ACTIVE_WINDOW"});
        // The indices follow the order of the names in the call above; a name added there must
        // keep both in step.
        m_netWmName = atoms[0];
        m_utf8String = atoms[1];
        m_wmState = atoms[2];
        m_netWmState = atoms[3];
        m_netWmStateHidden = atoms[4];
        m_netActiveWindow = atoms[5];
        return true;
    }

    // Waits for the server to process the request, and takes only cookies of the _checked calls:
    // the error of an unchecked request goes to the event queue instead.
    bool succeeded(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

    // Copies the ids out, since the children lie inside the reply, which is freed on return. Empty
    // when the window is gone.
    std::vector<xcb_window_t> childrenOf(xcb_window_t window)
    {
        const auto reply =
            own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!reply)
            return {};
        const xcb_window_t* kids = xcb_query_tree_children(reply.get());
        return {kids, kids + xcb_query_tree_children_length(reply.get())};
    }

    // The title of each window: _NET_WM_NAME where set, else WM_NAME. All requests go out
    // before the first answer is awaited.
    std::vector<std::string> titlesOf(const std::vector<xcb_window_t>& windows)
    {
        std::vector<xcb_get_property_cookie_t> utf8;
        std::vector<xcb_get_property_cookie_t> plain;
        utf8.reserve(windows.size());
        plain.reserve(windows.size());
        for (xcb_window_t w : windows) {
            utf8.push_back(
                xcb_get_property(m_connection, 0, w, m_netWmName, m_utf8String, 0, kMaxTitleWords));
            // Any type: Qt writes WM_NAME as UTF8_STRING, others as STRING.
            plain.push_back(xcb_get_property(m_connection, 0, w, XCB_ATOM_WM_NAME,
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxTitleWords));
        }
        std::vector<std::string> titles(windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const auto u = own(xcb_get_property_reply(m_connection, utf8[i], nullptr));
            // Fetched even when the first answer will do, as an unread reply would stay queued in
            // the connection.
            const auto p = own(xcb_get_property_reply(m_connection, plain[i], nullptr));
            const auto* chosen = u && u->type != XCB_ATOM_NONE ? u.get() : p.get();
            // The bytes carry no terminating zero, so the length is passed along. With no usable
            // reply the title stays empty, which keeps titles and windows matched by index.
            if (chosen && chosen->format == 8)
                titles[i].assign(static_cast<const char*>(xcb_get_property_value(chosen)),
                                 static_cast<std::size_t>(xcb_get_property_value_length(chosen)));
        }
        return titles;
    }

    // Sends the window manager a _NET_ACTIVE_WINDOW message through the root window, where the two
    // substructure masks reach it. True means the event was sent; whether a manager acted on it is
    // not known.
    bool activate(HTOPWND window)
    {
        if (!connected() || window == NO_TOPWND || m_netActiveWindow == XCB_ATOM_NONE)
            return false;
        // Zeroed first, so the data words not set below go out as 0.
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(window);
        event.type = m_netActiveWindow;
        event.data.data32[0] = kSourcePager;
        event.data.data32[1] = XCB_CURRENT_TIME;
        const xcb_void_cookie_t sent = xcb_send_event_checked(
            m_connection, 0, m_root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        return succeeded(sent);
    }

    xcb_connection_t* m_connection = nullptr;
    bool m_tried = false;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    // The atoms belong to the server behind m_connection and stay XCB_ATOM_NONE until connected()
    // has succeeded.
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_netWmState = XCB_ATOM_NONE;
    xcb_atom_t m_netWmStateHidden = XCB_ATOM_NONE;
    xcb_atom_t m_netActiveWindow = XCB_ATOM_NONE;
};

} // namespace

std::unique_ptr<ITopLevelWindows> MakeXcbTopLevelWindows()
{
    return std::make_unique<XcbTopLevelWindows>();
}

} // namespace platform
