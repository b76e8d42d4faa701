/*
 * Edits the window's _NET_WM_STATE list directly on Qt's X connection, reading it first so that a
 * repeated call does not append the atom twice.
 */
#include "TaskBarX11.h"

#include "Xcb.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {

void SetSkipTaskBarX11(QWidget* widget)
{
    xcb_connection_t* c = xcb::qtConnection();
    if (!c)
        return;
    // winId() makes the native window if the widget has none yet, so there is one to carry the
    // property.
    const auto window = static_cast<xcb_window_t>(widget->winId());
    const std::vector<xcb_atom_t> atoms =
        xcb::internAtoms(c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"});
    const xcb_atom_t state = atoms[0];
    const xcb_atom_t skip = atoms[1];
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    const auto reply = xcb::own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    bool present = false;
    // An unset property answers with format 0: nothing counts as present, and the append below
    // creates the list.
    if (reply && reply->format == 32) {
        const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int n = xcb_get_property_value_length(reply.get()) / 4;
        present = std::find(states, states + n, skip) != states + n;
    }
    if (!present)
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(c);
}

} // namespace platform
