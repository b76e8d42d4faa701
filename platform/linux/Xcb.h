#pragma once
// Small helpers for this folder's calls to xcb: Qt's connection, replies freed when they go
// out of scope, atoms looked up by name, and requests written out before the loop sleeps.

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::xcb {

// The X connection Qt's application uses; nullptr without one (no application yet, or
// another platform than X11).
inline xcb_connection_t* qtConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes a reply (or nullptr) that xcb allocated for the caller.
template <class Reply> ReplyPtr<Reply> own(Reply* reply) { return {reply, &std::free}; }

// The atoms of the names, asked for together (one round trip); XCB_ATOM_NONE for a name the
// server gave none for.
inline std::vector<xcb_atom_t> internAtoms(xcb_connection_t* c,
                                           std::initializer_list<std::string_view> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string_view name : names)
        cookies.push_back(
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const auto reply = own(xcb_intern_atom_reply(c, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE});
    }
    return atoms;
}

inline xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name)
{
    return internAtoms(c, {name}).front();
}

// Requests left in xcb's buffer by a backend go out with the rest of the event loop's pass,
// at the latest when the loop is about to sleep: one write for a whole tick.
class FlushBeforeSleep final : public QObject {
public:
    explicit FlushBeforeSleep(xcb_connection_t* c) : m_connection(c)
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { flush(); });
    }

    // Requests were left in the buffer.
    void pending() { m_pending = true; }

    void flush()
    {
        if (!m_pending)
            return;
        m_pending = false;
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    bool m_pending = false;
};

} // namespace platform::xcb
