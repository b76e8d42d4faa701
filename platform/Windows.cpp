/*
 * Gives widgets and bare message procedures numeric window handles and carries out the window
 * calls on them through Qt. One table maps a handle to an entry holding either a widget or a
 * procedure: the show, move and activate calls look up the widget, the message calls the
 * procedure. SendMessageA runs the procedure at once, while PostMessageA queues an event that the
 * pump object later turns into the same send.
 */
#include "Windows.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <map>

namespace platform {

namespace {

struct Entry {
    // Turns null by itself when the widget is destroyed, so an old handle finds no widget instead
    // of a dangling pointer. The entry stays until it is released.
    QPointer<QWidget> widget;
    // Empty in a widget's entry; this is how isMessageWindow and SendMessageA tell the two kinds
    // apart.
    WindowProcedure procedure;
};

std::map<HWND, Entry>& table()
{
    static std::map<HWND, Entry> entries;
    return entries;
}

HWND nextHandle()
{
    static HWND next = 0x100;
    // The first handle is 0x104, the next 0x108. The counter does not step back on release, so a
    // stale handle does not come to mean a newer window.
    return next += 4;
}

// Qt reserves a free number for the type, so it cannot clash with other registered events.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent final : public QEvent {
public:
    MessageEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kMessageEvent), window(window), message(message), wParam(wParam), lParam(lParam)
    {
    }
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Receives posted messages from the event loop and hands them to their window.
class MessagePump final : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != kMessageEvent)
            return QObject::event(e);
        auto* m = static_cast<MessageEvent*>(e);
        // The handle is looked up at delivery, not at posting: a message whose window was released
        // in between is dropped by SendMessageA.
        dispatch([&] { SendMessageA(m->window, m->message, m->wParam, m->lParam); });
        return true;
    }
};

MessagePump& pump()
{
    // The object belongs to the thread that first calls pump(), and posted messages are delivered
    // by that thread's event loop.
    static MessagePump instance;
    return instance;
}

class QtWindowing final : public IWindowing {
public:
    BOOL showWindow(HWND window, int command) override
    {
        QWidget* w = widgetForHandle(window);
        if (!w)
            return FALSE_;
        // Read before the switch, because the result tells whether the window was visible before
        // the call.
        const BOOL wasVisible = w->isVisible() ? TRUE_ : FALSE_;
        switch (command) {
        case SW_HIDE: w->hide(); break;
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
        // A widget whose native window does not exist yet has no windowHandle(); the flag then
        // goes on the widget and takes effect when the native window is created.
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
        // Raising changes the stacking and activating asks for the keyboard focus, which the
        // window system may refuse. The result says only that the handle has a widget.
        w->raise();
        w->activateWindow();
        return TRUE_;
    }

    BOOL getCursorPos(TPoint* point) override
    {
        const QPoint p = QCursor::pos();
        point->X = p.x();
        point->Y = p.y();
        return TRUE_;
    }

    LRESULT defWindowProc(HWND, UINT, WPARAM, LPARAM) override { return 0; }
};

} // namespace

std::unique_ptr<IWindowing> MakeQtWindowing() { return std::make_unique<QtWindowing>(); }

BOOL ShowWindow(HWND window, int command)
{
    return Backend<IWindowing>::get().showWindow(window, command);
}

int GetSystemMetrics(int index) { return Backend<IWindowing>::get().getSystemMetrics(index); }

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return Backend<IWindowing>::get().setWindowPos(window, insertAfter, x, y, cx, cy, flags);
}

BOOL SetForegroundWindow(HWND window)
{
    return Backend<IWindowing>::get().setForegroundWindow(window);
}

BOOL GetCursorPos(TPoint* point) { return Backend<IWindowing>::get().getCursorPos(point); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Backend<IWindowing>::get().defWindowProc(window, message, wParam, lParam);
}

HWND handleForWidget(QWidget* widget)
{
    if (!widget)
        return 0;
    // Searching first keeps one handle per widget. A destroyed widget's entry holds null, so a new
    // widget at the same address does not inherit the old handle.
    for (const auto& [handle, entry] : table())
        if (entry.widget == widget)
            return handle;
    const HWND handle = nextHandle();
    table()[handle] = Entry {widget, {}};
    return handle;
}

QWidget* widgetForHandle(HWND window)
{
    auto it = table().find(window);
    // Null for an unknown handle, for a message window and for a widget already destroyed.
    return it == table().end() ? nullptr : it->second.widget.data();
}

void releaseWidgetHandle(HWND window) { table().erase(window); }

HWND AllocateHWnd(WindowProcedure procedure)
{
    const HWND handle = nextHandle();
    table()[handle] = Entry {nullptr, std::move(procedure)};
    return handle;
}

void DeallocateHWnd(HWND window) { table().erase(window); }

bool isMessageWindow(HWND window)
{
    auto it = table().find(window);
    return it != table().end() && it->second.procedure;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (table().find(window) == table().end())
        return FALSE_;
    // Qt owns the event once posted and deletes it after delivery, so it must come from the heap.
    QCoreApplication::postEvent(&pump(), new MessageEvent(window, message, wParam, lParam));
    return TRUE_;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = table().find(window);
    if (it == table().end() || !it->second.procedure)
        return 0;
    // Copy: the procedure may deallocate its own window.
    const WindowProcedure procedure = it->second.procedure;
    TMessage m {message, wParam, lParam, 0};
    procedure(m);
    return m.Result;
}

} // namespace platform
