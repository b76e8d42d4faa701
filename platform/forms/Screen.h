#pragma once
// The screen object's cursor table: numbered cursors that controls show by number. A
// registration replaces the one before under that number, and every control showing the
// number follows it.

#include "platform/base/Types.h"

#include <QPointer>

#include <map>
#include <utility>
#include <vector>

class QCursor;
class QWidget;

namespace platform {

using TCursor = int;
constexpr TCursor crDefault = 0;

class TScreen {
public:
    TScreen() = default;
    TScreen(const TScreen&) = delete;
    TScreen& operator=(const TScreen&) = delete;

    // The cursor registered under a number; 0 when none is.
    HCURSOR Cursors(TCursor index) const;
    void SetCursors(TCursor index, HCURSOR cursor);

    // Shows cursor number `index` over the widget from now on, also after the number is
    // registered again. crDefault, an unregistered number or an unknown cursor give the
    // widget's normal arrow.
    void showCursor(QWidget* widget, TCursor index);

private:
    void apply(QWidget* widget, TCursor index) const;

    std::map<TCursor, HCURSOR> m_cursors;
    std::vector<std::pair<QPointer<QWidget>, TCursor>> m_users;
};

// The program's screen object; a test may point it at its own for a while.
extern TScreen* Screen;

// A Qt cursor of a cursor resource: its image with its hot spot.
QCursor cursorFromResource(HCURSOR cursor);

// The program's windows go to a Wayland compositor: natively, or through its Xwayland server.
// Such a compositor places every window itself, whatever position the program asks for.
// Call once the QApplication exists.
bool WindowsGoToWaylandCompositor();

} // namespace platform
