#pragma once
// TTrayIcon: the notification-area icon component. For now it holds the image and the
// tooltip that the tick gives it; the notification-area entry itself comes next.

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/Resources.h"

#include <string>

class TTrayIcon final : public platform::TComponent {
public:
    explicit TTrayIcon(platform::TComponent* owner = nullptr) : TComponent(owner) {}

    bool Active() const { return m_active; }
    void SetActive(bool value) { m_active = value; }
    platform::TIcon* Icon() { return &m_icon; }
    const std::string& ToolTip() const { return m_toolTip; }
    void SetToolTip(const std::string& value) { m_toolTip = value.substr(0, 62); }
    platform::TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(platform::TPopupMenu* menu) { m_popupMenu = menu; }

    platform::TNotifyEvent OnDblClick;

private:
    platform::TIcon m_icon;
    std::string m_toolTip;
    bool m_active = false;
    platform::TPopupMenu* m_popupMenu = nullptr;
};
