#pragma once
// Popup menus and their items over QMenu / QAction. A chosen item's click handler runs from
// the message loop after the menu has closed, as with a native popup menu, whether the menu
// was shown by the program or drawn by a tray host from the exported menu.

#include "Forms.h"

#include <QAction>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

namespace platform {

class TMenuItem final : public TComponent {
public:
    explicit TMenuItem(TComponent* owner = nullptr);
    ~TMenuItem() override;

    const std::string& Caption() const { return m_caption; }
    // "-" makes the item a separator; '&' marks the access key.
    void SetCaption(const std::string& caption);
    bool IsSeparator() const { return m_caption == "-"; }
    // Runs OnClick through the error report.
    void Click();
    // A click that another program asked for (a tray host drawing the exported menu): run
    // later, from the loop, as a menu's is. While one is waiting, or while this item's click
    // still runs (the dialog it opened is open), the application's modal window is brought
    // to the front instead: a host cannot stack the item's dialogs. The program's own menu
    // may.
    void HostClick();
    // The menu item whose action this is; nullptr for any other action.
    static TMenuItem* OfAction(const QAction* action);

    QAction* action() const { return m_action.get(); }

    TNotifyEvent OnClick;

private:
    std::unique_ptr<QAction> m_action;
    std::string m_caption;
    bool m_hostClickWaiting = false;
    int m_running = 0;
};

class TPopupMenu final : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner = nullptr);
    ~TPopupMenu() override;

    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return m_items; }
    // Shows the menu at a screen position and returns when it has closed. While the menu is
    // open, returns at once: a second loop over the same menu would never end.
    void Popup(int x, int y);

    QMenu* menu() const { return m_menu.get(); }

private:
    std::unique_ptr<QMenu> m_menu;
    std::vector<TMenuItem*> m_items;
    bool m_open = false;
};

} // namespace platform
