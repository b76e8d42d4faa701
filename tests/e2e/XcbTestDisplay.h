#pragma once
// What the tests run on a real X display share: Qt's connection to it, and a round trip.

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

inline xcb_connection_t* qtConnection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Returns once the server has done every request sent on `c` before it.
inline void roundTrip(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
