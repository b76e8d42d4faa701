/*
 * Carries out window calls on Qt widgets, looking up the widget for a handle on each call and
 * holding no state of its own. A handle without a widget makes the BOOL methods return FALSE_ and
 * changes nothing. As with all widget work in Qt, the calls belong on the GUI thread.
 */
#include "QtWindowing.h"

#include "TaskBarX11.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

class QtWindowing final : public IWindowing {
public:
    BOOL showWindow(HWND window, int command) override
    {
        QWidget* w = widgetForHandle(window);
        if (!w)
            return FALSE_;
        // Read before the switch changes it: the result tells whether the window was visible
        // before, not whether the command worked.
        const BOOL wasVisible = w->isVisible() ? TRUE_ : FALSE_;
        switch (command) {
        case SW_HIDE: w->hide(); break;
        // showNormal also leaves the minimised or maximised state, which show does not.
        case SW_RESTORE: w->showNormal(); break;
        default: w->show(); break;
        }
        return wasVisible;
    }

    int getSystemMetrics(int index) override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 0;
        // The whole screen, including space taken by panels, in Qt's device-independent pixels.
        const QRect r = screen->geometry();
        switch (index) {
        case SM_CXSCREEN: return r.width();
        case SM_CYSCREEN: return r.height();
        default: return 0;
        }
    }

    BOOL setWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                      UINT flags) override
    {
        QWidget* w = widgetForHandle(window);
        if (!w)
            return FALSE_;
        if (!(flags & SWP_NOMOVE))
            w->move(x, y);
        if (!(flags & SWP_NOSIZE))
            w->resize(cx, cy);
        // A widget that has not been shown may have no native window yet, so setting the widget's
        // own flag re-creates nothing.
        if (insertAfter == HWND_TOPMOST && !(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
            // WORKAROUND: setWindowFlags re-creates the native window; the window handle
            // holds the stays-on-top state without that.
            if (QWindow* h = w->windowHandle())
                h->setFlag(Qt::WindowStaysOnTopHint, true);
            else
                w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
        w->raise();
        return TRUE_;
    }

    BOOL setForegroundWindow(HWND window) override
    {
        QWidget* w = widgetForHandle(window);
        if (!w)
            return FALSE_;
        w->raise();
        // Only a request: the window manager may decline it, so TRUE_ means the widget was found,
        // not that it has the focus.
        w->activateWindow();
        return TRUE_;
    }

    BOOL getCursorPos(TPoint* point) override
    {
        // Global coordinates; point must not be null.
        const QPoint p = QCursor::pos();
        point->X = p.x();
        point->Y = p.y();
        return TRUE_;
    }

    LRESULT defWindowProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }

    void skipTaskBar(HWND window) override
    {
        // An unknown handle is ignored, as there is no result to report it.
        if (QWidget* w = widgetForHandle(window))
            SetSkipTaskBarX11(w);
    }
};

} // namespace

std::unique_ptr<IWindowing> MakeQtWindowing() { return std::make_unique<QtWindowing>(); }

} // namespace platform
