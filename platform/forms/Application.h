#pragma once
// The forms library's application object: title, help file, the hidden application window
// that carries the task-bar button, the main form, the error report and the message loop.

#include "platform/base/Types.h"

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

class QWidget;

namespace platform {

class TForm;

class TApplication {
public:
    // Creates the hidden application window, titled by DefaultTitle(programFileName).
    explicit TApplication(const std::string& programFileName);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The program file's name up to its first '.', first letter upper case, rest lower case.
    static std::string DefaultTitle(const std::string& programFileName);

    void Initialize() {}
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title);
    const std::string& HelpFile() const { return m_helpFile; }
    void SetHelpFile(const std::string& file) { m_helpFile = file; }
    HWND Handle() const { return m_handle; }
    QWidget* Window() const { return m_window.get(); }
    // The newest visible form other than the main form, if any.
    QWidget* VisibleForm() const;

    // Takes ownership of a form built by the caller; the first one becomes the main form.
    // The form's create handler runs through the error report, as any handler does.
    // The reference is set before the create handler runs, so that a handler reached from
    // the create handler's message loops (an error box) finds the form.
    template <class Form> Form* CreateForm(std::unique_ptr<Form> form, Form*& reference)
    {
        Form* raw = form.get();
        adopt(std::move(form));
        reference = raw;
        raw->DoCreate();
        return raw;
    }
    TForm* MainForm() const { return m_mainForm; }

    // Runs the message loop until Terminate(); returns the exit code.
    int Run();
    void Terminate(int exitCode = 0);
    bool Terminated() const { return m_terminated; }
    // Handles all waiting messages.
    void ProcessMessages();

    // Opens the help file at a context number through WinHelpA (owner: the main form).
    bool HelpContext(int context);

    // The error report: a box owned by the application window, titled with the title, the
    // message plus ".", error icon, OK. One box at a time: an error raised while a report is
    // open waits until it closes; a repeat of the open or a waiting message is dropped (a
    // failing tick at 50 ms would otherwise stack up boxes).
    void ShowException(const std::exception& error);
    void ShowExceptionMessage(const std::string& message);

    // Destroys the forms, newest first.
    void DestroyForms();

private:
    void adopt(std::unique_ptr<TForm> form);

    std::string m_title;
    std::string m_helpFile;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QObject> m_activation;
    HWND m_handle = 0;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    bool m_reportOpen = false;
    std::string m_openReport;
    std::deque<std::string> m_waitingReports;
};

// The program's one application object; set by whoever creates it (main or a test).
extern TApplication* Application;

} // namespace platform
