/*
 * Holds the program-wide state: a native window that is never shown here, the owned forms, the
 * title and the terminated flag. Run enters the Qt event loop and Terminate leaves it. Errors
 * caught by dispatch() arrive in reportCurrentException, which turns them into a message box or,
 * for a HaltRequest, into the end of the program. The forms are destroyed before the window handle
 * is released.
 */
#include "Application.h"

#include "Dialogs.h"
#include "Dispatch.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Help.h"
#include "IconEngine.h"
#include "Resources.h"
#include "Windows.h"

#include <QApplication>
#include <QWidget>

#include <cctype>

namespace platform {

TApplication* Application = nullptr;

TApplication::TApplication(const std::string& programFileName)
    : m_title(DefaultTitle(programFileName)), m_window(std::make_unique<QWidget>())
{
    m_window->setObjectName(QStringLiteral("TApplication"));
    // The application icon, by its resource name; every window of the program shows it.
    if (const HICON icon = LoadIconA(HInstance, "MAINICON"))
        QApplication::setWindowIcon(iconForHandle(icon));
    m_window->setWindowTitle(QString::fromLocal8Bit(m_title.c_str()));
    // A native window from the start, so that another instance's window search meets it.
    m_window->setAttribute(Qt::WA_NativeWindow);
    // winId() forces Qt to create the native window now, before the handle is taken from it.
    m_window->winId();
    m_handle = handleForWidget(m_window.get());
}

TApplication::~TApplication()
{
    // Forms go first, while the Application pointer and this window's handle can still be used by
    // code that runs during their destruction.
    DestroyForms();
    releaseWidgetHandle(m_handle);
    if (Application == this)
        Application = nullptr;
}

// Takes the file name after the last slash, cuts it at the first dot and capitalises it:
// "/opt/bin/myTool.v2.bin" gives "myTool.v2.bin", then "myTool", then "Mytool". A name without a
// slash or dot passes those steps whole.
std::string TApplication::DefaultTitle(const std::string& programFileName)
{
    std::string name = programFileName;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < name.size(); ++i) {
        // toupper and tolower are undefined for negative values, which a plain char above 127 may
        // be.
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

void TApplication::SetTitle(const std::string& title)
{
    m_title = title;
    m_window->setWindowTitle(QString::fromLocal8Bit(title.c_str()));
}

// Takes ownership; the first form adopted becomes the main form, whose closing ends the program.
void TApplication::adopt(std::unique_ptr<TForm> form)
{
    if (!m_mainForm)
        m_mainForm = form.get();
    m_forms.push_back(std::move(form));
}

int TApplication::Run()
{
    // QCoreApplication::exit() does nothing before the loop runs, so an earlier Terminate is known
    // only by the flag.
    if (m_terminated)
        return 0;
    return QApplication::exec();
}

void TApplication::Terminate(int exitCode)
{
    // The flag outlasts the exit call: TForm::ShowModal reads it to leave its own loop instead of
    // waiting again.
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
    // The box runs a nested event loop, in which another handler can fail; that second error is
    // dropped rather than stacked on the first.
    if (m_reportOpen)
        return;
    m_reportOpen = true;
    // Clears the flag on every way out, an exception included; otherwise later errors would stay
    // unreported.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_reportOpen};
    std::string text = message;
    if (!text.empty() && text.back() != '.')
        text += '.';
    MessageBoxA(m_handle, text.c_str(), m_title.c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::DestroyForms()
{
    // Last adopted, first destroyed. Each form leaves the list, and m_mainForm if it is the main
    // one, before its destructor runs, so neither refers to a form that is half gone.
    while (!m_forms.empty()) {
        std::unique_ptr<TForm> form = std::move(m_forms.back());
        m_forms.pop_back();
        if (form.get() == m_mainForm)
            m_mainForm = nullptr;
        form.reset();
    }
}

void reportCurrentException() noexcept
{
    try {
        // Rethrows the exception being handled to sort it by type, so this must run inside a catch
        // block; with no current exception it would terminate the process.
        throw;
    } catch (const HaltRequest& halt) {
        if (Application)
            Application->Terminate(halt.exitCode);
    } catch (const std::exception& error) {
        if (Application) {
            // The report itself may throw, and an exception leaving this noexcept function would
            // terminate the process.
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

} // namespace platform
