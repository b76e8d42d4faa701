#include "Dialogs.h"

#include "Windows.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace platform {

namespace {

// Ctrl+C copies the box's title and text, as the old platform's boxes did.
class CopyableMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!event->matches(QKeySequence::Copy)) {
            QMessageBox::keyPressEvent(event);
            return;
        }
        const QString rule = QStringLiteral("---------------------------\n");
        QGuiApplication::clipboard()->setText(rule + windowTitle() + QStringLiteral("\n") + rule +
                                              text() + QStringLiteral("\n") + rule +
                                              QStringLiteral("OK\n") + rule);
        event->accept();
    }
};

class QtDialogs final : public IDialogs {
public:
    int messageBox(HWND owner, const std::string& text, const std::string& caption,
                   UINT flags) override
    {
        QWidget* ownerWidget = widgetForHandle(owner);
        QPointer<QMessageBox> box = new CopyableMessageBox(ownerWidget);
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        box->setWindowTitle(QString::fromLocal8Bit(caption.c_str()));
        // The report's line breaks are CR LF; Qt wants LF.
        box->setText(QString::fromLocal8Bit(text.c_str())
                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        box->setStandardButtons(QMessageBox::Ok);
        if (flags & MB_ICONERROR)
            box->setIcon(QMessageBox::Critical);
        else if (flags & MB_ICONINFORMATION)
            box->setIcon(QMessageBox::Information);
        // Only the owner, if any, waits for the answer: the program's other windows, its tray
        // icon and menu stay usable while the box is open (exec() would block them all).
        box->setWindowModality(ownerWidget ? Qt::WindowModal : Qt::NonModal);
        // A hidden owner (the application window lies past the screen's corner) would put the
        // box out of sight: centre it on the screen instead.
        if (!ownerWidget || !ownerWidget->isVisible()) {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                box->adjustSize();
                box->move(screen->availableGeometry().center() - box->rect().center());
            }
        }
        QEventLoop loop;
        QObject::connect(box.data(), &QDialog::finished, &loop, &QEventLoop::quit);
        QObject::connect(box.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        box->show();
        if (flags & MB_SETFOREGROUND) {
            box->raise();
            box->activateWindow();
        }
        loop.exec(QEventLoop::DialogExec);
        delete box.data();
        return IDOK;
    }
};

} // namespace

std::unique_ptr<IDialogs> MakeQtDialogs() { return std::make_unique<QtDialogs>(); }

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT flags)
{
    return Backend<IDialogs>::get().messageBox(owner, text ? text : "", caption ? caption : "",
                                               flags);
}

} // namespace platform
