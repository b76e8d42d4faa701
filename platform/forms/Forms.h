#pragma once
// Components and forms of the forms library, as thin classes over Qt widgets.

#include "Align.h"
#include "DesignScale.h"
#include "platform/base/Types.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QEventLoop;
class QWindow;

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
// bsDialog: fixed size, title bar with a close box only. bsSizeToolWin: sizing border, small
// caption with a close box only, no task-bar entry.
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poScreenCenter };

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A push button that can answer the form's Enter (default) and Esc (cancel) keys.
class IButtonControl {
public:
    virtual bool IsDefaultButton() const = 0;
    virtual bool IsCancelButton() const = 0;
    // Runs what a mouse click runs.
    virtual void Click() = 0;

protected:
    ~IButtonControl() = default;
};

using TNotifyEvent = std::function<void(TComponent* sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
// A set of shift-state flags; 0 is the empty set.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;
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
    void SetLeft(int left) { move(left, Top()); }
    void SetTop(int top) { move(Left(), top); }

    // Outer size: the client size plus the frame, as the window manager draws it once the
    // window has been on screen, and as the form was designed until then.
    int Width() const { return width() + frameExtent().width(); }
    int Height() const { return height() + frameExtent().height(); }
    void SetWidth(int width) { SetClientWidth(width - frameExtent().width()); }
    void SetHeight(int height) { SetClientHeight(height - frameExtent().height()); }

    // The largest outer size a form takes: the desktop, all screens together. A form that
    // can be resized tells the window manager so while shown: the user's sizing stops there.
    static QSize MaxTrackSize();
    // Client area size in pixels; the outer size is cut to MaxTrackSize().
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientSize(int width, int height);
    void SetClientWidth(int width) { SetClientSize(width, height()); }
    void SetClientHeight(int height) { SetClientSize(width(), height); }

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    // poScreenCenter centres the form on the primary screen whenever it is shown.
    void SetPosition(TPosition position) { m_position = position; }

    // Show runs OnShow and Hide runs OnHide, each before the window changes on screen. A
    // form shown again comes onto the nearest screen first when it lies out of reach there
    // (as window managers place new windows), and an empty client area gets a least size;
    // its first show leaves it as it is, so a form placed off the screens gets its native
    // windows there unseen (see OffScreen).
    void Show();
    void Hide();
    // True when the outer frame lies on no screen at all.
    bool OffScreen() const;
    // Shows the form modal to the window it is opened over (the newest modal window open,
    // else its owner form), never to the whole application, and runs a nested message loop
    // until the modal result is set or the application ends; then hides it. Timers, the
    // tray icon and its menu, and the other windows keep going meanwhile, and the same
    // command may open another form over this one. Returns the modal result (mrCancel when
    // the application ended).
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // A non-zero result ends a running ShowModal.
    void SetModalResult(int result);
    bool Modal() const { return m_modalLoop != nullptr; }
    bool Visible() const { return isVisible(); }
    // Runs OnClose; then hides the form, or ends the application for the main form. An error
    // from OnClose abandons the close and goes to the caller. A modal form only gets the
    // result mrCancel; ShowModal runs OnClose.
    void Close();

    // Runs OnCreate through the error report (called once the form's data is loaded).
    void DoCreate();

    std::function<void(TComponent*)> OnCreate;
    std::function<void(TComponent*, TCloseAction&)> OnClose;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    // After each change of the client size, once the aligned controls have their new size.
    TNotifyEvent OnResize;

    void setVisible(bool visible) override;
    // Gives Qt the caption that went only to the display server (see passCaption).
    void catchUpTitle();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Enter clicks the focused push button or else the default button, Esc the cancel button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void centreOnScreen();
    // Gives an empty client area a least size and moves a frame that lies out of reach onto
    // the nearest screen.
    void bringWithinReach();
    // The window a modal form blocks: the newest modal window open, else the owner form's.
    QWindow* modalParent();
    void becomeModal();
    void endModal();
    QSize frameExtent() const;
    // The client size that makes the outer size MaxTrackSize() with the current frame.
    QSize maxClientSize() const;
    // Keeps a resizable form's maximum size at maxClientSize(), as the frame becomes known.
    void limitToDesktop();
    void realign();
    void passCaption(const std::string& caption);
    void giveQtTitle(const QString& text);

    HWND m_handle = 0;
    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSizeable;
    QSize m_alignedSize;
    bool m_framed = false;
    // A change of a hidden form's caption waits here until the form is next shown: each
    // change of a native window's title is a round trip through the X server. The first
    // caption is passed on at once, so that hidden windows carry the form's title (another
    // instance looks for it).
    std::optional<std::string> m_pendingCaption;
    std::optional<std::string> m_passedCaption; // the window's title, as it was given
    // The window's title went to the display server past Qt, which has an older one.
    bool m_titleBehind = false;
    bool m_captionGiven = false;
    TPosition m_position = TPosition::poDesigned;
    bool m_shownBefore = false;
    int m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
};

} // namespace platform
