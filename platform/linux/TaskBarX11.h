#pragma once
// The one window-manager hint the forms set by hand on X11.

class QWidget;

namespace platform {

// Adds _NET_WM_STATE_SKIP_TASKBAR to the window's state. Does nothing off X11.
void SetSkipTaskBarX11(QWidget* widget);

} // namespace platform
