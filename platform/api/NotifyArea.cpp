/*
 * Passes notification icon requests and their menus to the installed backend, and supplies the
 * text for when no area is found.
 */
#include "NotifyArea.h"

namespace platform {

std::string NoNotificationAreaText()
{
    return "No notification area was found. The icon will appear as soon as there is one: a "
           "panel with a system tray provides one, or StatusNotifierItem support such as "
           "GNOME's AppIndicator extension.";
}

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data)
{
    // The backend takes a reference, so null must stop here.
    if (!data)
        return FALSE_;
    return Backend<INotifyArea>::get().notifyIcon(message, *data);
}

void SetNotifyIconMenu(HWND window, UINT id, TPopupMenu* menu)
{
    Backend<INotifyArea>::get().setEntryMenu(window, id, menu);
}

} // namespace platform
