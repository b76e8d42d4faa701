#include "Menus.h"

#include "platform/base/Dispatch.h"
#include "platform/base/ScopeExit.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

namespace {

// Longer than Qt's own wait for the focus to come back, with room for a busy machine.
constexpr int kActivationSettleLimitMs = 1000;

// A menu item's action knows its item.
class ItemAction final : public QAction {
public:
    explicit ItemAction(TMenuItem& item) : m_item(item) {}
    TMenuItem& item() const { return m_item; }

private:
    TMenuItem& m_item;
};

// WORKAROUND: Qt on X11 takes the program as gone to the background only a while (0.4 s)
// after its focused window lost the focus, in case the focus comes back, and closes every
// menu open when it does. A menu opened meanwhile (a right-click on the tray icon just after
// the statistics window was closed) was gone as soon as it came: until then, it waits.
void waitForActivationToSettle()
{
    const auto unsettled = [] {
        const QWindow* focus = QGuiApplication::focusWindow();
        return QGuiApplication::applicationState() == Qt::ApplicationActive && focus &&
               !focus->isVisible();
    };
    if (!unsettled())
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &loop, &QEventLoop::quit);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &loop, &QEventLoop::quit);
    limit.start(kActivationSettleLimitMs);
    loop.exec();
}

} // namespace

TMenuItem::TMenuItem(TComponent* owner)
    : TComponent(owner), m_action(std::make_unique<ItemAction>(*this))
{
    // The action is the context object of both the connection and the timer, so a click still
    // queued when the item is destroyed is dropped with its action.
    QObject::connect(m_action.get(), &QAction::triggered, m_action.get(), [this] {
        // Later, from the loop: the menu has closed by then.
        QTimer::singleShot(0, m_action.get(), [this] { Click(); });
    });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const std::string& caption)
{
    // Stored first, because IsSeparator reads m_caption in the two lines below.
    m_caption = caption;
    m_action->setSeparator(IsSeparator());
    m_action->setText(IsSeparator() ? QString() : QString::fromLocal8Bit(caption.c_str()));
}

void TMenuItem::Click()
{
    if (!OnClick)
        return;
    // A count, not a flag: the program's own menu may start the same click again while the first
    // handler sits in a dialog, and the item is idle only when all of them have returned.
    ++m_running;
    const ScopeExit done([this] { --m_running; });
    dispatch([this] { OnClick(this); });
}

void TMenuItem::HostClick()
{
    if (m_hostClickWaiting)
        return;
    if (m_running > 0) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    m_hostClickWaiting = true;
    QTimer::singleShot(0, m_action.get(), [this] {
        // Cleared before Click, so that a request arriving while the handler runs gets past the
        // waiting test and reaches the m_running test, which raises the dialog.
        m_hostClickWaiting = false;
        Click();
    });
}

TMenuItem* TMenuItem::OfAction(const QAction* action)
{
    const auto* own = dynamic_cast<const ItemAction*>(action);
    return own ? &own->item() : nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("PopupMenu"));
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item)
{
    // Neither the list nor the QMenu takes ownership: the item keeps its action, and the menu only
    // shows it.
    m_items.push_back(item);
    m_menu->addAction(item->action());
}

void TPopupMenu::Popup(int x, int y)
{
    if (m_open)
        return;
    m_open = true;
    const ScopeExit closed([this] { m_open = false; });
    waitForActivationToSettle();
    m_menu->exec(QPoint(x, y));
}

} // namespace platform
