/*
 * Keeps one table of handles for two kinds of window: widgets, and hidden message windows that
 * consist of a procedure only. A posted message becomes a Qt event for one shared pump, which
 * later passes it to SendMessageA inside dispatch(); SendMessageA looks the handle up and runs its
 * procedure directly. The window-management calls go straight to the IWindowing backend and leave
 * the table alone. Table and handle counter have no lock, so these calls belong on one thread.
 */
#include "Windows.h"

#include "platform/base/Dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <map>

namespace platform {

namespace {

struct Entry {
    // Turns null when the widget is destroyed, but the entry and its handle stay until
    // releaseWidgetHandle erases them.
    QPointer<QWidget> widget;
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
    // The first call returns 0x104, the next 0x108. Erasing an entry does not give its number
    // back, so an old handle does not come to name a newer window.
    return next += 4;
}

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
        dispatch([&] { SendMessageA(m->window, m->message, m->wParam, m->lParam); });
        return true;
    }
};

MessagePump& pump()
{
    static MessagePump instance;
    return instance;
}

} // namespace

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

void SkipTaskBar(HWND window) { Backend<IWindowing>::get().skipTaskBar(window); }

HWND handleForWidget(QWidget* widget)
{
    if (!widget)
        return 0;
    // A destroyed widget's entry holds null, so a new widget at the same address does not match it
    // and gets a handle of its own.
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
    // Entries made by handleForWidget have an empty procedure and so do not count as message
    // windows.
    return it != table().end() && it->second.procedure;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle is checked at posting only. If the window is deallocated before the event
    // arrives, SendMessageA finds no entry and the message is dropped.
    if (table().find(window) == table().end())
        return FALSE_;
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
