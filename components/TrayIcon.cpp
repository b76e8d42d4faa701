/*
 * Keeps one shell notification entry in step with an icon, a tooltip and an active flag. The
 * setters store their value and refill a shared record, which is then sent to the shell to add,
 * change or remove the entry. Callbacks return as messages to a hidden window made in the
 * constructor, where WndProc turns them into events or the popup menu. At design time SetActive
 * only stores its flag, and ShowDesigning decides whether the entry is shown.
 */
#include "TrayIcon.h"

#include "platform/api/Windows.h"
#include "platform/forms/Application.h"

#include <algorithm>
#include <cstring>

using namespace platform;

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner)
{
    // The handler captures this object, so the window must not outlive it; the destructor releases
    // it.
    FWindowHandle = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TTrayIcon::~TTrayIcon()
{
    // Tests the flag that governed adding in the current mode, so an entry that was not added is
    // not deleted.
    if (Designing() ? FShowDesigning : FActive)
        DeleteIcon();
    SetNotifyIconMenu(FWindowHandle, 0, nullptr);
    DeallocateHWnd(FWindowHandle);
}

void TTrayIcon::FillIconData()
{
    FIconData.cbSize = sizeof(NOTIFYICONDATA);
    FIconData.hWnd = static_cast<DWORD>(FWindowHandle);
    FIconData.uID = 0;
    FIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    FIconData.uCallbackMessage = WM_TRAYNOTIFY;
    FIconData.hIcon = static_cast<DWORD>(FIcon.Handle());
    // Cuts the text to the record's buffer, leaving room for the terminator.
    const std::size_t length = std::min(FToolTip.size(), sizeof FIconData.szTip - 1);
    std::memcpy(FIconData.szTip, FToolTip.data(), length);
    FIconData.szTip[length] = '\0';
}

bool TTrayIcon::AddIcon()
{
    FillIconData();
    const bool added = Shell_NotifyIconA(NIM_ADD, &FIconData) != 0;
    // The shell may show an entry added without a tooltip before the program sets one; one
    // refresh from the message loop sends whatever tooltip is current by then.
    if (FToolTip.empty())
        PostMessageA(FWindowHandle, WM_TRAYREFRESH, 0, 0);
    return added;
}

bool TTrayIcon::ModifyIcon()
{
    // The record is refilled even while inactive; having no entry to change then counts as
    // success.
    FillIconData();
    if (!FActive)
        return true;
    return Shell_NotifyIconA(NIM_MODIFY, &FIconData) != 0;
}

bool TTrayIcon::DeleteIcon()
{
    // The record as it was last filled identifies the entry.
    return Shell_NotifyIconA(NIM_DELETE, &FIconData) != 0;
}

void TTrayIcon::SetActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    if (Designing())
        return;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TTrayIcon::SetShowDesigning(bool value)
{
    if (!Designing() || value == FShowDesigning)
        return;
    FShowDesigning = value;
    if (value)
        AddIcon();
    else
        DeleteIcon();
}

void TTrayIcon::SetIcon(TIcon* value)
{
    if (value == &FIcon)
        return;
    FIcon.Assign(value);
    ModifyIcon();
}

void TTrayIcon::SetToolTip(const std::string& value)
{
    FToolTip = value.substr(0, MaxToolTip);
    ModifyIcon();
}

void TTrayIcon::SetPopupMenu(TPopupMenu* menu)
{
    FPopupMenu = menu;
    SetNotifyIconMenu(FWindowHandle, 0, menu);
}

void TTrayIcon::PopupAtCursor()
{
    TPoint p;
    // The position is taken before messages are processed, so the menu opens where the pointer was
    // at the click.
    GetCursorPos(&p);
    if (FPopupMenu) {
        SetForegroundWindow(Application ? Application->Handle() : 0);
        if (Application)
            Application->ProcessMessages();
        FPopupMenu->Popup(p.X, p.Y);
    }
    // Fires after Popup returns, and also when no menu is set.
    if (OnRightClick)
        OnRightClick(this, TMouseButton::mbRight, 0, p.X, p.Y);
}

void TTrayIcon::WndProc(TMessage& message)
{
    if (message.Msg == WM_TRAYREFRESH) {
        // Setting the text to itself sends the record again with the current tooltip.
        SetToolTip(FToolTip);
    } else if (message.Msg == WM_TRAYNOTIFY) {
        // The shell passes the mouse message in LParam.
        switch (message.LParam) {
        case WM_LBUTTONUP:
            if (OnClick)
                OnClick(this);
            break;
        case WM_LBUTTONDBLCLK:
            if (OnDblClick)
                OnDblClick(this);
            break;
        case WM_RBUTTONUP: PopupAtCursor(); break;
        default: break;
        }
    } else {
        message.Result = DefWindowProcA(FWindowHandle, message.Msg, message.WParam, message.LParam);
    }
}
