#include "Run.h"

#include "RealBackends.h"
#include "Startup.h"
#include "components/Just1_32.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Exceptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/linux/Display.h"
#include "platform/linux/EndSignals.h"
#include "resources/ProgramResources.h"

#include <QApplication>

#include <cstdio>

using namespace platform;

int RunQuorvane(int argc, char** argv)
{
    // X11 or Wayland, chosen before Qt starts; where neither opens, say so instead of Qt's abort.
    DisplaySetup display(argc, argv);
    if (!display.problem().empty()) {
        std::fprintf(stderr, "quorvane: %s\n", display.problem().c_str());
        return 1;
    }
    QApplication qtApp(argc, argv);
    display.qtStarted();
    QApplication::setQuitOnLastWindowClosed(false);
    // Wayland's app id: the installed desktop file, for the windows' name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANE_APP_ID));
    // Icons and cursors, before the application object loads its icon.
    RegisterProgramResources();

    // This machine's backends, from here to the end: the forms and the mutex go first.
    RealBackends backends;

    int exitCode = 0;
    try {
        // Unit Just1_32: detects an earlier instance now; its finalization (the end of this
        // scope) closes the mutex after the forms are gone.
        Just1_32Unit just1_32;
        // A second instance ends here, before it has a window, a tray entry or a bus name:
        // a tray host may keep an entry added and removed again. Form1's JustOne321 finds
        // nothing left to do.
        if (PreviousInstance && PreviousInstance->Found)
            TJustOne32 justOne32(nullptr);
        TApplication application(QCoreApplication::applicationFilePath().toStdString());
        Application = &application;
        // A session that ends, Ctrl+C or a closed terminal end the program as Exit does:
        // the main form closes (the statistic stops), the tray entry and its icon theme go
        // with the forms, nothing is saved.
        const EndSignals endSignals([&application](int) {
            if (application.Terminated())
                return;
            if (TForm* main = application.MainForm())
                dispatch([main] { main->Close(); });
            else
                application.Terminate();
        });
        CreateProgramForms(application);
        exitCode = application.Run();
        application.DestroyForms();
    } catch (const HaltRequest& halt) {
        exitCode = halt.exitCode;
    }
    Application = nullptr;
    return exitCode;
}
