/*
 * Passes open requests to the IShellOpen backend, and turns a target text into the URL to open.
 */
#include "ShellOpen.h"

#include "platform/base/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform {

HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand)
{
    return Backend<IShellOpen>::get().shellExecute(owner, operation ? operation : "",
                                                   file ? file : "", parameters ? parameters : "",
                                                   directory ? directory : "", showCommand);
}

QUrl urlForTarget(const std::string& target)
{
    const QString text = QString::fromLocal8Bit(Trim(target).c_str());
    if (text.isEmpty())
        return {};
    // StrictMode refuses malformed text instead of mending it, so "my file.txt" goes on to the
    // file check; "notes.txt" does too, having no scheme.
    QUrl url(text, QUrl::StrictMode);
    // One letter before the colon would be a drive name, not a scheme.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    const QFileInfo file(text);
    // Directories count as existing too.
    if (file.exists())
        return QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
    return {};
}

} // namespace platform
