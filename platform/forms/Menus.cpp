#include "Menus.h"

#include "platform/base/Dispatch.h"

#include <QPointer>
#include <QTimer>

namespace platform {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), m_action(std::make_unique<QAction>())
{
    QObject::connect(m_action.get(), &QAction::triggered, m_action.get(), [this] {
        // Later, from the loop: the menu has closed by then.
        QTimer::singleShot(0, m_action.get(), [this] { Click(); });
    });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const std::string& caption)
{
    m_caption = caption;
    m_action->setSeparator(IsSeparator());
    m_action->setText(IsSeparator() ? QString() : QString::fromLocal8Bit(caption.c_str()));
}

void TMenuItem::Click()
{
    if (OnClick)
        dispatch([this] { OnClick(this); });
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("PopupMenu"));
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item)
{
    m_items.push_back(item);
    m_menu->addAction(item->action());
}

void TPopupMenu::Popup(int x, int y) { m_menu->exec(QPoint(x, y)); }

} // namespace platform
