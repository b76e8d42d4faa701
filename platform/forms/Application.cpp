#include "Application.h"

#include "Forms.h"
#include "IconEngine.h"
#include "Screen.h"
#include "platform/api/Dialogs.h"
#include "platform/api/Help.h"
#include "platform/api/Resources.h"
#include "platform/api/Windows.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ScopeExit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cctype>

namespace platform {

TApplication* Application = nullptr;

namespace {

// A click on the task-bar button activates the application window; like the old
// platform, hand the activation on to the form the user sees.
class ButtonActivation final : public QObject {
public:
    explicit ButtonActivation(TApplication& application) : m_application(application) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && watched == m_application.Window()) {
            if (QWidget* form = m_application.VisibleForm()) {
                form->raise();
                form->activateWindow();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TApplication& m_application;
};

// Qt titles the StatusNotifierItem (what tray hosts and screen readers announce) with the
// application name, which otherwise is the executable's lower-case file name.
void nameApplication(const std::string& title)
{
    QCoreApplication::setApplicationName(QString::fromLocal8Bit(title.c_str()));
}

} // namespace

namespace {

// The error being handled, shown by the application (a halt request ends it).
void reportToApplication() noexcept
{
    try {
        throw;
    } catch (const HaltRequest& halt) {
        if (Application)
            Application->Terminate(halt.exitCode);
    } catch (const std::exception& error) {
        if (Application) {
            try {
                Application->ShowException(error);
            } catch (...) {
            }
        }
    } catch (...) {
        if (Application) {
            try {
                Application->ShowExceptionMessage("Unknown error");
            } catch (...) {
            }
        }
    }
}

} // namespace

TApplication::TApplication(const std::string& programFileName)
    : m_title(DefaultTitle(programFileName)), m_window(std::make_unique<QWidget>())
{
    setExceptionReporter(&reportToApplication);
    m_window->setObjectName(QStringLiteral("TApplication"));
    // The application icon, by its resource name; every window of the program shows it.
    if (const HICON icon = LoadIconA(HInstance, "MAINICON"))
        QApplication::setWindowIcon(iconForHandle(icon));
    m_window->setWindowTitle(QString::fromLocal8Bit(m_title.c_str()));
    nameApplication(m_title);
    // The application window is the program's task-bar button: shown, it is a normal
    // top-level window (so task lists show it, by this title) without a frame, 1 x 1 pixel,
    // placed past the bottom-right corner of the screen so nothing of it is seen, and never
    // taking the focus when it appears. Hidden, it is unmapped and no task list shows it.
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setFixedSize(1, 1);
    m_window->move(32000, 32000);
    // Wayland compositors place windows themselves, also those of Xwayland: there it would
    // show as a small window in the middle of the screen, so it is never put on screen (no
    // task list of a compositor would use it).
    if (WindowsGoToWaylandCompositor())
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
    m_activation = std::make_unique<ButtonActivation>(*this);
    m_window->installEventFilter(m_activation.get());
    // A native window, so that another instance's window search meets it; made in the event
    // loop's first pass, after the tray icon: its round trips to the X server would delay the
    // icon, and a second start ends on the instance guard alone. Stacked lowest, it is still
    // the first of the program's windows that search finds, as when it was made first.
    m_window->setAttribute(Qt::WA_NativeWindow);
    QTimer::singleShot(0, m_window.get(), [window = m_window.get()] {
        // Shown before (the statistics window open at start), it is the window manager's.
        if (window->testAttribute(Qt::WA_WState_Created))
            return;
        window->winId();
        window->lower();
    });
    m_handle = handleForWidget(m_window.get());
}

TApplication::~TApplication()
{
    DestroyForms();
    releaseWidgetHandle(m_handle);
    if (Application == this)
        Application = nullptr;
}

std::string TApplication::DefaultTitle(const std::string& programFileName)
{
    std::string name = programFileName;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

void TApplication::SetTitle(const std::string& title)
{
    m_title = title;
    m_window->setWindowTitle(QString::fromLocal8Bit(title.c_str()));
    nameApplication(title);
}

QWidget* TApplication::VisibleForm() const
{
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it)
        if (it->get() != m_mainForm && (*it)->isVisible())
            return it->get();
    return nullptr;
}

void TApplication::adopt(std::unique_ptr<TForm> form)
{
    if (!m_mainForm)
        m_mainForm = form.get();
    m_forms.push_back(std::move(form));
}

int TApplication::Run()
{
    if (m_terminated)
        return 0;
    return QApplication::exec();
}

void TApplication::Terminate(int exitCode)
{
    m_terminated = true;
    QCoreApplication::exit(exitCode);
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

bool TApplication::HelpContext(int context)
{
    if (m_helpFile.empty())
        return false;
    const HWND owner = m_mainForm ? m_mainForm->Handle() : m_handle;
    return WinHelpA(owner, m_helpFile.c_str(), HELP_CONTEXT, static_cast<DWORD>(context)) != 0;
}

void TApplication::ShowException(const std::exception& error)
{
    ShowExceptionMessage(error.what());
}

void TApplication::ShowExceptionMessage(const std::string& message)
{
    std::string text = message;
    if (!text.empty() && text.back() != '.')
        text += '.';
    if (m_reportOpen) {
        // Reported when the open box closes; what is already open or waiting is not repeated.
        if (text != m_openReport && std::find(m_waitingReports.begin(), m_waitingReports.end(),
                                              text) == m_waitingReports.end())
            m_waitingReports.push_back(text);
        return;
    }
    m_reportOpen = true;
    const ScopeExit reset([this] {
        m_reportOpen = false;
        m_openReport.clear();
        m_waitingReports.clear();
    });
    for (;;) {
        m_openReport = text;
        MessageBoxA(m_handle, text.c_str(), m_title.c_str(), MB_OK | MB_ICONERROR);
        if (m_waitingReports.empty())
            break;
        text = std::move(m_waitingReports.front());
        m_waitingReports.pop_front();
    }
}

void TApplication::DestroyForms()
{
    while (!m_forms.empty()) {
        std::unique_ptr<TForm> form = std::move(m_forms.back());
        m_forms.pop_back();
        if (form.get() == m_mainForm)
            m_mainForm = nullptr;
        form.reset();
    }
}

} // namespace platform
