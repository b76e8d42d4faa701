/*
 * Implements top-level forms over QWidget: size scaling, native handles, placement, closing and
 * modal display. Close requests from Qt arrive in closeEvent and go through Close, which either
 * ends the program, hides or minimises the form, or, for a modal form, only sets a result.
 * ShowModal waits for that result in its own event loop and runs OnClose itself, so a refusal can
 * resume the wait. Handlers called from Qt events go through dispatch(), which keeps exceptions
 * out of the event loop.
 */
#include "Forms.h"

#include "Application.h"
#include "Dispatch.h"
#include "Windows.h"

#include "Exceptions.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <cstdint>

namespace platform {

int ScreenPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// Converts a length designed at 120 pixels per inch, rounding to nearest with halves away from
// zero. At 96 ppi, 101 gives 9696, plus 60 is 9756, and division by 120 yields 81; -101 gives -81.
// The product is 64-bit so that it cannot overflow an int.
int ScaleDesign(int pixelsAt120ppi, int screenPixelsPerInch)
{
    const std::int64_t n = static_cast<std::int64_t>(pixelsAt120ppi) * screenPixelsPerInch;
    return static_cast<int>((n + (n >= 0 ? 60 : -60)) / 120);
}

int ScaleDesign(int pixelsAt120ppi) { return ScaleDesign(pixelsAt120ppi, ScreenPixelsPerInch()); }

TForm::TForm(TComponent* owner) : QWidget(nullptr), TComponent(owner) {}

TForm::~TForm()
{
    // A handle exists only if Handle() was called.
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

std::string TForm::Caption() const { return windowTitle().toLocal8Bit().toStdString(); }

void TForm::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
}

void TForm::SetClientSize(int width, int height)
{
    // Equal minimum and maximum mean a fixed size, as bsDialog sets it. A plain resize() would be
    // held to the old limits, so the limits must move too.
    if (minimumSize() == maximumSize())
        setFixedSize(width, height);
    else
        resize(width, height);
}

// Qt hides a visible widget when its window flags change, so the style belongs before the form is
// shown.
void TForm::SetBorderStyle(TFormBorderStyle style)
{
    if (style == TFormBorderStyle::bsDialog) {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
        setFixedSize(size());
    } else {
        setWindowFlags(Qt::Window);
        // Lifts the limits that setFixedSize left behind for a former dialog.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::centreOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // On a 1920 by 1080 screen at the origin, a 400 by 300 form goes to 760, 390.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TForm::Show()
{
    // Only a hidden form is centred; one already on screen stays where the user moved it.
    if (!isVisible() && m_position == TPosition::poScreenCenter)
        centreOnScreen();
    show();
    raise();
}

int TForm::ShowModal()
{
    if (m_modalLoop || isVisible())
        throw Exception("Cannot make a visible window modal");
    const auto ended = [] { return Application && Application->Terminated(); };
    QEventLoop loop;
    // Points at a local object, so it is set back to null before this function returns. Meanwhile
    // it tells Close and SetModalResult that the form is modal.
    m_modalLoop = &loop;
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    Show();
    activateWindow();
    for (;;) {
        // A result set before the loop starts, while the form is being shown for instance, must
        // skip the wait: exit() has no effect on a loop that is not running.
        if (m_modalResult == mrNone && !ended())
            loop.exec(QEventLoop::DialogExec);
        // The end of the program overrides any result and does not ask OnClose, so a handler
        // cannot hold it up.
        if (ended()) {
            m_modalResult = mrCancel;
            break;
        }
        if (m_modalResult == mrNone)
            continue;
        // The close handler may refuse, which keeps the dialog open.
        TCloseAction action = TCloseAction::caHide;
        // An error in the handler is reported, and the action stays as the handler left it:
        // caHide, unless it was changed, which closes the dialog.
        if (OnClose)
            dispatch([&] { OnClose(this, action); });
        if (action != TCloseAction::caNone)
            break;
        // Without this reset the next pass would skip the wait and ask OnClose again at once.
        m_modalResult = mrNone;
    }
    m_modalLoop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return m_modalResult;
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    // mrNone never ends the wait. Outside ShowModal the result is only stored.
    if (result != mrNone && m_modalLoop)
        m_modalLoop->exit();
}

void TForm::Hide() { hide(); }

void TForm::Close()
{
    // OnClose is not run here: ShowModal runs it once its loop has ended.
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
    // For the main form every action but caNone ends the program, caMinimize included.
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
    // The Enter key of the numeric pad carries KeypadModifier, which must not count as a modifier
    // here.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if (plain && (enter || escape)) {
        IButtonControl* target = nullptr;
        // A focused button takes Enter ahead of the default button. Escape ignores the focus and
        // looks only for a cancel button.
        if (enter)
            target = dynamic_cast<IButtonControl*>(focusWidget());
        for (QWidget* child : findChildren<QWidget*>()) {
            if (target)
                break;
            auto* button = dynamic_cast<IButtonControl*>(child);
            // The first match wins; hidden or disabled buttons are passed over, so the keyboard
            // cannot press what the mouse could not.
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
