/*
 * Turns a request to open a document into a URL, hands it to the desktop and reports the outcome
 * as a shell result code.
 */
#include "DesktopShellOpen.h"

#include <QDesktopServices>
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
        // True means the desktop took the request; the program it starts may still fail to open
        // the document.
        return QDesktopServices::openUrl(url) ? SE_OPENED : SE_ERR_NOASSOC;
    }
};

} // namespace

std::unique_ptr<IShellOpen> MakeDesktopShellOpen() { return std::make_unique<DesktopShellOpen>(); }

} // namespace platform
