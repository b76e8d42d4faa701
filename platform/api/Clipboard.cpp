/*
 * Reads and writes the desktop clipboard's plain text through one shared object, converting
 * between Qt's strings and the local 8-bit encoding.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

namespace {

QClipboard* desktopClipboard()
{
    // With a console application, or none at all, the cast gives null and
    // QGuiApplication::clipboard() is not called.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

std::string TClipboard::AsText() const
{
    QClipboard* clipboard = desktopClipboard();
    return clipboard ? clipboard->text().toLocal8Bit().toStdString() : std::string();
}

void TClipboard::SetAsText(const std::string& text)
{
    if (QClipboard* clipboard = desktopClipboard())
        clipboard->setText(QString::fromLocal8Bit(text.c_str()));
}

TClipboard* Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

} // namespace platform
