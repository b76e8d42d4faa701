#pragma once
// TTrayIcon: a non-visual component that owns one entry in the shell's notification area.
// It adds, refreshes and removes the entry, keeps its image and tooltip, and turns the
// shell's mouse callbacks into events and a popup menu at the cursor.

#include "platform/api/NotifyArea.h"
#include "platform/api/Resources.h"
#include "platform/base/Types.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"

#include <functional>
#include <string>

// The right-click event: the button, the shift state and the cursor in screen coordinates.
using TTrayMouseEvent =
    std::function<void(platform::TComponent* sender, platform::TMouseButton button,
                       platform::TShiftState shift, int x, int y)>;

class TTrayIcon final : public platform::TComponent {
public:
    static constexpr platform::UINT WM_TRAYNOTIFY = platform::WM_USER + 1;
    static constexpr platform::UINT WM_TRAYREFRESH = platform::WM_USER + 2;
    static constexpr std::size_t MaxToolTip = 62;

    explicit TTrayIcon(platform::TComponent* owner = nullptr);
    ~TTrayIcon() override;

    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool ShowDesigning() const { return FShowDesigning; }
    void SetShowDesigning(bool value);
    platform::TIcon* Icon() { return &FIcon; }
    // Copies the image of another icon object and refreshes; the own object: nothing.
    void SetIcon(platform::TIcon* value);
    const std::string& ToolTip() const { return FToolTip; }
    // Keeps at most 62 characters and refreshes the entry, also when the text is unchanged.
    void SetToolTip(const std::string& value);
    platform::TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(platform::TPopupMenu* menu);

    // The hidden window that receives the shell's callbacks.
    platform::HWND WindowHandle() const { return FWindowHandle; }

    platform::TNotifyEvent OnClick;
    platform::TNotifyEvent OnDblClick;
    TTrayMouseEvent OnRightClick;

private:
    void FillIconData();
    bool AddIcon();
    bool ModifyIcon();
    bool DeleteIcon();
    void PopupAtCursor();
    void WndProc(platform::TMessage& message);

    // The record handed to every shell call, refilled in place.
    platform::NOTIFYICONDATA FIconData;
    platform::TIcon FIcon;
    std::string FToolTip;
    platform::HWND FWindowHandle = 0;
    bool FActive = false;
    bool FShowDesigning = false;
    platform::TPopupMenu* FPopupMenu = nullptr; // not owned
};
