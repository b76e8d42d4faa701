/*
 * Opens a document or link with the desktop's default handler. ShellExecuteA turns null strings
 * into empty ones and passes the call to the installed backend; the desktop backend has
 * urlForTarget make a URL of the text and gives that to QDesktopServices. Refusals come back as
 * SE_ codes.
 */
#include "ShellOpen.h"

#include "SysUtils.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform {

namespace {

class DesktopShellOpen final : public IShellOpen {
public:
    HINSTANCE shellExecute(HWND, const std::string& operation, const std::string& file,
                           const std::string& parameters, const std::string&, int) override
    {
        // Only opening a document is offered; starting programs with arguments is not.
        if (operation != "open" || !parameters.empty())
            return SE_ERR_NOASSOC;
        const QUrl url = urlForTarget(file);
        if (!url.isValid())
            return SE_ERR_FNF;
        // True means only that the desktop took the request, not that the document was opened.
        return QDesktopServices::openUrl(url) ? SE_OPENED : SE_ERR_NOASSOC;
    }
};

} // namespace

std::unique_ptr<IShellOpen> MakeDesktopShellOpen() { return std::make_unique<DesktopShellOpen>(); }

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
    // "notes.txt" parses with an empty scheme and "C:/notes.txt" with the scheme "c", so both go
    // on to the file check below.
    QUrl url(text, QUrl::StrictMode);
    // One letter before the colon would be a drive name, not a scheme.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    const QFileInfo file(text);
    if (file.exists())
        return QUrl::fromLocalFile(QDir::cleanPath(file.absoluteFilePath()));
    return {};
}

} // namespace platform
