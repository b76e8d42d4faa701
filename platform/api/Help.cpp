/*
 * Finds the program's help file and shows it as HTML in a viewer window. WinHelpA passes the
 * request to the installed backend; ViewerHelp searches the help directories, reports a missing
 * file in a message box, and otherwise has the viewer load the file and scroll to the topic. The
 * viewer is created on the first successful search and then kept.
 */
#include "Help.h"

#include "Dialogs.h"
#include "Windows.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#ifndef QUORVANE_DATADIR
#define QUORVANE_DATADIR "/usr/local/share/quorvane"
#endif
#ifndef QUORVANE_BIN_TO_DATADIR
// Relative to the program's directory: from /opt/app/bin it leads to /opt/app/share/quorvane.
#define QUORVANE_BIN_TO_DATADIR "../share/quorvane"
#endif

namespace platform {

// One viewer window for the run; a second request reuses it.
class HelpViewer final : public QWidget {
public:
    HelpViewer()
    {
        setObjectName(QStringLiteral("HelpViewer"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_browser = new QTextBrowser(this);
        m_browser->setOpenExternalLinks(false);
        m_browser->setOpenLinks(true);
        layout->addWidget(m_browser);
        resize(560, 480);
    }

    void showTopic(const QString& path, DWORD context)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QString html = QString::fromUtf8(file.readAll());
        // setHtml receives text without a location, so relative links and images are found through
        // this path; it must be set before the text is loaded.
        m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
        m_browser->setHtml(html);
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
        show();
        raise();
        activateWindow();
        // Context 12 goes to the anchor "context-12". This comes last, when the text is loaded and
        // the window shown.
        m_browser->scrollToAnchor(QStringLiteral("context-%1").arg(context));
    }

private:
    QTextBrowser* m_browser = nullptr;
};

ViewerHelp::ViewerHelp() = default;

// Out of line: HelpViewer is complete only here.
ViewerHelp::~ViewerHelp() = default;

BOOL ViewerHelp::winHelp(HWND, const std::string& helpFile, UINT command, DWORD data)
{
    const std::string path = findHelpFile(helpFile, helpDirectories());
    if (path.empty()) {
        const std::string text = "Cannot find the help file " + helpFile + ".";
        MessageBoxA(0, text.c_str(), "Help", MB_OK | MB_ICONERROR);
        return FALSE_;
    }
    if (!m_viewer)
        m_viewer = std::make_unique<HelpViewer>();
    // Commands other than HELP_CONTEXT carry no topic number and use context 0.
    m_viewer->showTopic(QString::fromLocal8Bit(path.c_str()), command == HELP_CONTEXT ? data : 0);
    return TRUE_;
}

BOOL WinHelpA(HWND owner, const char* helpFile, UINT command, DWORD data)
{
    return Backend<IHelp>::get().winHelp(owner, helpFile ? helpFile : "", command, data);
}

std::string findHelpFile(const std::string& helpFile, const std::vector<std::string>& directories)
{
    if (helpFile.empty())
        return {};
    // A bare name only: a path in the name is not looked up elsewhere.
    if (helpFile.find('/') != std::string::npos)
        return QFileInfo::exists(QString::fromLocal8Bit(helpFile.c_str())) ? helpFile
                                                                           : std::string();
    for (const std::string& dir : directories) {
        std::string path = dir;
        path += '/';
        path += helpFile;
        // isFile() passes over a directory that happens to have the name.
        if (QFileInfo(QString::fromLocal8Bit(path.c_str())).isFile())
            return path;
    }
    return {};
}

std::vector<std::string> helpDirectories()
{
    std::vector<std::string> dirs;
    // applicationDirPath() needs the application object; without one, only the configured
    // directory is searched.
    if (QCoreApplication::instance()) {
        const std::string bin = QCoreApplication::applicationDirPath().toStdString();
        dirs.push_back(bin);
        // A package installs under another prefix than the one the build was configured for.
        dirs.push_back(bin + "/" QUORVANE_BIN_TO_DATADIR);
    }
    // Last, since findHelpFile takes the first match: a copy beside the program wins over an
    // installed one.
    dirs.push_back(QUORVANE_DATADIR);
    return dirs;
}

} // namespace platform
