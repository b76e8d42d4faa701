#pragma once
// Components and forms of the forms library, as thin classes over Qt widgets.

#include "Types.h"

#include <QWidget>

#include <functional>
#include <string>

namespace platform {

// The base of non-visual components. Ownership is C++ ownership (members of the form), so
// a component only remembers its owner. A running program is never in design state.
class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr) : m_owner(owner) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    bool Designing() const { return false; }

private:
    TComponent* m_owner;
};

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TComponent* sender)>;

// A top-level form. Handlers are plain function objects assigned by the form's data
// (its constructor); the stand-in runs them through the error report.
class TForm : public QWidget, public TComponent {
public:
    explicit TForm(TComponent* owner = nullptr);
    ~TForm() override;

    // The form's window handle; asking for it creates the native window (hidden).
    HWND Handle();

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // Outer frame position, screen pixels.
    int Left() const { return frameGeometry().x(); }
    int Top() const { return frameGeometry().y(); }
    void SetLeft(int left) { move(left, y()); }
    void SetTop(int top) { move(x(), top); }

    void Show();
    void Hide();
    bool Visible() const { return isVisible(); }
    // Runs OnClose; then hides the form, or ends the application for the main form. An error
    // from OnClose abandons the close and goes to the caller.
    void Close();

    // Runs OnCreate through the error report (called once the form's data is loaded).
    void DoCreate();

    std::function<void(TComponent*)> OnCreate;
    std::function<void(TComponent*, TCloseAction&)> OnClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    HWND m_handle = 0;
};

} // namespace platform
