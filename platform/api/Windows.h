#pragma once
// Windows and messages: handles for the program's widgets and hidden message windows,
// posting and sending messages, and the window-management calls the program makes.

#include "platform/base/Backend.h"
#include "platform/base/Types.h"

#include <functional>
#include <string>

class QWidget;

namespace platform {

// Window-management calls. The real backend acts on the program's own Qt widgets; tests
// install a recording fake.
class IWindowing {
public:
    virtual ~IWindowing() = default;
    virtual BOOL showWindow(HWND window, int command) = 0;
    virtual int getSystemMetrics(int index) = 0;
    virtual BOOL setWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy,
                              UINT flags) = 0;
    virtual BOOL setForegroundWindow(HWND window) = 0;
    virtual BOOL getCursorPos(TPoint* point) = 0;
    virtual LRESULT defWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Keeps a window off the task bar. Only an unmapped window takes this reliably (not
    // every panel follows a change on a shown one), and window managers drop the state when
    // the window is withdrawn, so it is asked before every show.
    virtual void skipTaskBar(HWND window) = 0;
};

BOOL ShowWindow(HWND window, int command);
int GetSystemMetrics(int index);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL SetForegroundWindow(HWND window);
BOOL GetCursorPos(TPoint* point);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SkipTaskBar(HWND window);

// Handles of the program's widgets. A widget gets its handle once and keeps it for life.
HWND handleForWidget(QWidget* widget);
QWidget* widgetForHandle(HWND window);
void releaseWidgetHandle(HWND window);

// Hidden message windows: every message is handed to the procedure (result preset to 0).
using WindowProcedure = std::function<void(TMessage&)>;
HWND AllocateHWnd(WindowProcedure procedure);
void DeallocateHWnd(HWND window);
bool isMessageWindow(HWND window);

// Queues the message; it arrives later through the window, on the same thread. Fails for a
// handle that is no window.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Delivers the message at once and returns its result (0 for an unknown handle).
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace platform
