#include "Forms.h"

#include "Application.h"
#include "platform/api/Windows.h"
#include "platform/base/Dispatch.h"

#include "ScreenPlacement.h"
#include "WindowCaptions.h"
#include "platform/base/Backend.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LocalText.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// Qt's title is the window's accessible name: forms whose new caption went only to the
// display server give it to Qt as soon as an assistive technology starts listening.
class TitleCatchUp final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (!active)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TForm*>(widget))
                form->catchUpTitle();
    }
};

void watchAccessibility()
{
    static TitleCatchUp observer;
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QAccessible::installActivationObserver(&observer);
    QObject::connect(qApp, &QObject::destroyed, [] {
        QAccessible::removeActivationObserver(&observer);
        watching = false;
    });
}

} // namespace

TForm::TForm(TComponent* owner) : QWidget(nullptr), TComponent(owner) {}

TForm::~TForm()
{
    if (m_handle)
        releaseWidgetHandle(m_handle);
}

HWND TForm::Handle()
{
    if (!m_handle) {
        setAttribute(Qt::WA_NativeWindow);
        winId();
        m_handle = handleForWidget(this);
    }
    return m_handle;
}

std::string TForm::Caption() const
{
    if (m_pendingCaption)
        return *m_pendingCaption;
    return m_passedCaption ? *m_passedCaption : windowTitle().toLocal8Bit().toStdString();
}

void TForm::SetCaption(const std::string& caption)
{
    if (isVisible() || !m_captionGiven) {
        m_captionGiven = true;
        m_pendingCaption.reset();
        passCaption(caption);
    } else {
        m_pendingCaption = caption;
    }
}

// The statistics window sets its caption on every sample, mostly to the text it has.
void TForm::passCaption(const std::string& caption)
{
    if (m_passedCaption && *m_passedCaption == caption)
        return;
    m_passedCaption = caption;
    const QString text = localText(caption.c_str());
    // A shown window's new caption goes to the display server with the rest of the sample's
    // drawing while no assistive technology listens; Qt's title catches up later.
    IWindowCaptions* server = Backend<IWindowCaptions>::installed();
    if (server && isVisible() && !QAccessible::isActive() && server->write(*this, text)) {
        watchAccessibility();
        m_titleBehind = true;
        return;
    }
    giveQtTitle(text);
}

void TForm::giveQtTitle(const QString& text)
{
    // Qt passes on only a title unlike the one it has, which may no longer be the window's.
    if (m_titleBehind && windowTitle() == text)
        setWindowTitle(QString());
    m_titleBehind = false;
    setWindowTitle(text);
}

void TForm::catchUpTitle()
{
    if (m_titleBehind && m_passedCaption)
        giveQtTitle(localText(m_passedCaption->c_str()));
}

bool TForm::event(QEvent* event)
{
    // A native window made again gets Qt's title.
    if (event->type() == QEvent::WinIdChange)
        catchUpTitle();
    return QWidget::event(event);
}

void TForm::setVisible(bool visible)
{
    if (visible && m_pendingCaption) {
        passCaption(*m_pendingCaption);
        m_pendingCaption.reset();
    }
    QWidget::setVisible(visible);
}

QSize TForm::MaxTrackSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TForm::SetClientSize(int width, int height)
{
    // Like the old platform's windows, a form is never larger than the desktop: a stored
    // size from a bigger monitor, or a hand-edited one, is cut to it.
    const QSize room = maxClientSize();
    width = std::clamp(width, 0, room.width());
    height = std::clamp(height, 0, room.height());
    if (minimumSize() == maximumSize())
        setFixedSize(width, height);
    else
        resize(width, height);
    realign();
}

QSize TForm::maxClientSize() const { return (MaxTrackSize() - frameExtent()).expandedTo({0, 0}); }

void TForm::limitToDesktop()
{
    // A dialog's fixed size is its own.
    if (minimumSize() == maximumSize())
        return;
    // Qt passes it on to the window manager as the window's maximum size.
    setMaximumSize(maxClientSize());
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
    m_borderStyle = style;
    if (style == TFormBorderStyle::bsSizeToolWin || style == TFormBorderStyle::bsToolWindow) {
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    } else if (style == TFormBorderStyle::bsNone) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    } else if (style == TFormBorderStyle::bsDialog) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(size());
    } else {
        setWindowFlags(Qt::Window);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    limitToDesktop();
}

void TForm::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

QSize TForm::frameExtent() const
{
    const QRect frame = frameGeometry();
    if (m_framed && frame.size() != size())
        return frame.size() - size();
    // Not on screen yet (a realisation off screen does not count): the frame the forms were
    // designed with (4-pixel borders around, and a caption bar, small for tool windows).
    switch (m_borderStyle) {
    case TFormBorderStyle::bsNone: return {0, 0};
    case TFormBorderStyle::bsToolWindow:
    case TFormBorderStyle::bsSizeToolWin: return {8, 32};
    default: return {8, 38};
    }
}

void TForm::realign()
{
    if (size() == m_alignedSize)
        return;
    m_alignedSize = size();
    AlignControls(this, rect());
    if (OnResize)
        dispatch([this] { OnResize(this); });
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    limitToDesktop();
    realign();
}

// The window manager's frame comes with a move of the client area.
void TForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    limitToDesktop();
}

bool TForm::OffScreen() const
{
    const QRect frame(Left(), Top(), Width(), Height());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(frame))
            return false;
    return true;
}

void TForm::bringWithinReach()
{
    // A window with no width or no height is never mapped: give it the least size that can
    // be seen and grabbed (and then resized by the user).
    if (width() <= 0 || height() <= 0)
        SetClientSize(width() > 0 ? width() : kReachableExtent,
                      height() > 0 ? height() : kReachableExtent);
    const QPoint place =
        ReachableFramePosition(QRect(Left(), Top(), Width(), Height()), ApplicationScreens());
    if (place != QPoint(Left(), Top()))
        move(place);
}

void TForm::Show()
{
    if (!isVisible()) {
        if (m_position == TPosition::poScreenCenter)
            centreOnScreen();
        else if (m_shownBefore)
            bringWithinReach();
        m_shownBefore = true;
        if (OnShow)
            OnShow(this);
        // WORKAROUND: X11 window managers pull a window mapped off screen back onto it, and
        // answer the map after a quick hide with a stale size. A form placed wholly off the
        // screen is made visible with its native windows but never mapped.
        setAttribute(Qt::WA_DontShowOnScreen, OffScreen());
        if (m_borderStyle == TFormBorderStyle::bsSizeToolWin ||
            m_borderStyle == TFormBorderStyle::bsToolWindow)
            SkipTaskBar(Handle());
        const bool firstOnScreen = !m_framed && isWindow() && !OffScreen();
        const QPoint framePos(Left(), Top());
        // Until the window manager has framed the window once, the position is the frame's.
        // Told so before the map, the map asks for the frame there; told after it, the map
        // has asked for the client area there, and where the frame lands depends on whether
        // the window manager takes the map or the move first (under load it often takes the
        // map). Where the frame is known already (no window manager to wait for), the show
        // puts the client area in its place and the frame is told after it.
        const bool frameUnknown =
            firstOnScreen && (!windowHandle() || windowHandle()->frameMargins().isNull());
        if (frameUnknown) {
            if (!windowHandle())
                create();
            // A hidden widget hands its size to its window only at show, which then sets the
            // geometry anew as the client area's: the window gets the size first.
            windowHandle()->resize(size());
            windowHandle()->setFramePosition(framePos);
        }
        show();
        if (firstOnScreen && !frameUnknown)
            windowHandle()->setFramePosition(framePos);
        if (firstOnScreen)
            m_framed = true;
        limitToDesktop();
    }
    raise();
}

int TForm::ShowModal()
{
    if (m_modalLoop || isVisible())
        throw Exception("Cannot make a visible window modal");
    const auto ended = [] { return Application && Application->Terminated(); };
    QEventLoop loop;
    m_modalLoop = &loop;
    m_modalResult = mrNone;
    becomeModal();
    Show();
    activateWindow();
    for (;;) {
        if (m_modalResult == mrNone && !ended())
            loop.exec(QEventLoop::DialogExec);
        if (ended()) {
            m_modalResult = mrCancel;
            break;
        }
        if (m_modalResult == mrNone)
            continue;
        // The close handler may refuse, which keeps the dialog open.
        TCloseAction action = TCloseAction::caHide;
        if (OnClose)
            dispatch([&] { OnClose(this, action); });
        if (action != TCloseAction::caNone)
            break;
        m_modalResult = mrNone;
    }
    m_modalLoop = nullptr;
    hide();
    endModal();
    return m_modalResult;
}

QWindow* TForm::modalParent()
{
    if (QWindow* open = QGuiApplication::modalWindow())
        return open;
    auto* owner = dynamic_cast<TForm*>(Owner());
    if (!owner)
        return nullptr;
    owner->Handle();
    return owner->windowHandle();
}

void TForm::becomeModal()
{
    // Application-modal would also block the tray icon's own window (XEmbed) and leave the
    // statistics window deaf to its close box: modal to one window is enough to hold the
    // command until the dialog closes.
    QWindow* parent = modalParent();
    Handle();
    windowHandle()->setTransientParent(parent);
    setWindowModality(Qt::WindowModal);
}

void TForm::endModal()
{
    setWindowModality(Qt::NonModal);
    if (QWindow* window = windowHandle())
        window->setTransientParent(nullptr);
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_modalLoop)
        m_modalLoop->exit();
}

void TForm::Hide()
{
    if (!isVisible())
        return;
    if (OnHide)
        OnHide(this);
    hide();
}

void TForm::Close()
{
    if (m_modalLoop) {
        SetModalResult(mrCancel);
        return;
    }
    const bool isMain = Application && Application->MainForm() == this;
    TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return;
    if (isMain)
        Application->Terminate();
    else if (action == TCloseAction::caMinimize)
        showMinimized();
    else
        Hide();
}

void TForm::DoCreate()
{
    if (OnCreate)
        dispatch([this] { OnCreate(this); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // The stand-in decides what closing does; Qt must not hide or destroy on its own.
    event->ignore();
    dispatch([this] { Close(); });
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if (plain && (enter || escape)) {
        IButtonControl* target = nullptr;
        if (enter)
            target = dynamic_cast<IButtonControl*>(focusWidget());
        for (QWidget* child : findChildren<QWidget*>()) {
            if (target)
                break;
            auto* button = dynamic_cast<IButtonControl*>(child);
            if (button && child->isVisible() && child->isEnabled() &&
                (enter ? button->IsDefaultButton() : button->IsCancelButton()))
                target = button;
        }
        if (target) {
            event->accept();
            dispatch([target] { target->Click(); });
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace platform
