#pragma once
// The one window-manager hint the forms set by hand on X11.

class QWidget;

namespace platform {

// Keeps a window off the task bar (_NET_WM_STATE_SKIP_TASKBAR). Only an unmapped window takes
// this reliably (not every panel follows a change on a shown one), and the window manager
// drops the state when the window is withdrawn, so it is set before every show. Does nothing
// off X11.
void SkipTaskBar(QWidget* widget);

} // namespace platform
