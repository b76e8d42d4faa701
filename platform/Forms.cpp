#include "Forms.h"

#include "Application.h"
#include "Dispatch.h"
#include "Windows.h"

#include <QCloseEvent>

namespace platform {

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

std::string TForm::Caption() const { return windowTitle().toLocal8Bit().toStdString(); }

void TForm::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
}

void TForm::Show()
{
    show();
    raise();
}

void TForm::Hide() { hide(); }

void TForm::Close()
{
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

} // namespace platform
