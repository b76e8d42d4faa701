/*
 * Shows message boxes through Qt. MessageBoxA passes each request to the current IDialogs backend,
 * and QtDialogs answers when none is installed. The call blocks in a nested event loop until the
 * box is closed.
 */
#include "Dialogs.h"

#include "Windows.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

class QtDialogs final : public IDialogs {
public:
    int messageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT flags) override
    {
        // The owner may be destroyed while the box is open and take its child along. The QPointer
        // then turns null, and the delete after exec() does nothing instead of freeing the box
        // twice.
        QPointer<QMessageBox> box = new QMessageBox(widgetForHandle(owner));
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        box->setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
        // The report's line breaks are CR LF; Qt wants LF.
        box->setText(QString::fromLocal8Bit(text.c_str()).replace(QStringLiteral("\r\n"),
                                                                   QStringLiteral("\n")));
        // OK is the only button whatever the flags ask for, which is why the result is always
        // IDOK.
        box->setStandardButtons(QMessageBox::Ok);
        if (flags & MB_ICONERROR)
            box->setIcon(QMessageBox::Critical);
        else if (flags & MB_ICONINFORMATION)
            box->setIcon(QMessageBox::Information);
        // Raising and activating need a window already on screen, so the box is shown before
        // exec().
        if (flags & MB_SETFOREGROUND) {
            box->show();
            box->raise();
            box->activateWindow();
        }
        box->exec();
        delete box.data();
        return IDOK;
    }
};

} // namespace

IDialogs& IDialogs::fallback()
{
    static QtDialogs qt;
    return qt;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT flags)
{
    // Null becomes "", because a std::string cannot be built from a null pointer.
    return Backend<IDialogs>::get().messageBox(owner, text ? text : "", caption ? caption : "",
                                               flags);
}

} // namespace platform
