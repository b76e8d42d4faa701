/*
 * Keeps a table from cursor numbers to cursor handles, and a list of the widgets that show each
 * number. Showing a number records the widget and sets its Qt cursor; registering a number again
 * goes through the list and sets the new cursor on its widgets. Handles become Qt cursors through
 * the resource lookup, at one image pixel to a pixel. Separately, it tells from Qt's platform and
 * screen names whether a Wayland compositor places the windows.
 */
#include "Screen.h"

#include "platform/api/Resources.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

// Built on the first call, which is the initialisation of Screen below, so the pointer has a
// finished object from the start.
TScreen& defaultScreen()
{
    static TScreen screen;
    return screen;
}

} // namespace

TScreen* Screen = &defaultScreen();

HCURSOR TScreen::Cursors(TCursor index) const
{
    // A find, not operator[], which would add an entry for each number merely asked about.
    const auto it = m_cursors.find(index);
    return it == m_cursors.end() ? 0 : it->second;
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor)
{
    m_cursors[index] = cursor;
    // A QPointer turns null when its widget is destroyed; such entries go first, so the loop below
    // applies cursors to living widgets only.
    std::erase_if(m_users, [](const auto& user) { return user.first.isNull(); });
    for (const auto& [widget, number] : m_users)
        if (number == index)
            apply(widget, number);
}

void TScreen::showCursor(QWidget* widget, TCursor index)
{
    if (!widget)
        return;
    // The widget's earlier entry goes too, so it is listed at most once and follows only its
    // latest number.
    std::erase_if(m_users, [widget](const auto& user) {
        return user.first.isNull() || user.first == widget;
    });
    // A widget back on the default needs no entry, as apply ignores whatever is registered under
    // crDefault.
    if (index != crDefault)
        m_users.emplace_back(widget, index);
    apply(widget, index);
}

void TScreen::apply(QWidget* widget, TCursor index) const
{
    const HCURSOR cursor = index == crDefault ? 0 : Cursors(index);
    if (cursorResource(cursor))
        widget->setCursor(cursorFromResource(cursor));
    else
        widget->unsetCursor();
}

QCursor cursorFromResource(HCURSOR cursor)
{
    const CursorResource* resource = cursorResource(cursor);
    if (!resource || resource->image.isNull())
        return QCursor(Qt::ArrowCursor);
    QPixmap pixmap = QPixmap::fromImage(resource->image);
    // At ratio 1 the hot spot, given in image pixels, falls on the same pixel of the cursor.
    pixmap.setDevicePixelRatio(1.0);
    return QCursor(pixmap, resource->hotX, resource->hotY);
}

bool WindowsGoToWaylandCompositor()
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    // Xwayland names its outputs XWAYLAND0, XWAYLAND1, ...
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
        return screen->name().startsWith(QLatin1String("XWAYLAND"));
    });
}

} // namespace platform
