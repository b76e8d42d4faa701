#include "Main.h"

#include "Options.h"
#include "platform/Application.h"
#include "platform/Checked.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/PerfSource.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Windows.h"
#include "registry/WinRegistry.h"
#include "resources/ProgramResources.h"
#include "settings/IniFile.h"
#include "settings/Mappings.h"

#include <QApplication>

#include <algorithm>

using namespace platform;

TForm1* Form1 = nullptr;

namespace {

const char* const kStatsKey = "PerfStats";

std::int32_t fromLittleEndian(const BYTE* b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) |
                                     static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

} // namespace

std::int32_t LoadLevel(std::int32_t load)
{
    const std::int32_t clamped = std::clamp(load, 0, 100);
    std::int32_t tens = clamped / 10;
    const std::int32_t rest = clamped % 10;
    if (rest > 5 || (rest == 5 && tens % 2 == 1))
        ++tens;
    return tens * 10;
}

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
    setObjectName(QStringLiteral("Form1"));
    move(541, 219);
    SetCaption("Quorvane");
    resize(132, 40);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    OnCreate = [this](TComponent* s) { FormCreate(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };

    Timer1 = std::make_unique<TTimer>(this);
    Timer1->SetInterval(500);
    Timer1->OnTimer = [this](TComponent* s) { Timer1Timer(s); };

    TrayIcon1 = std::make_unique<TTrayIcon>(this);
    TrayIcon1->SetActive(true);
    TrayIcon1->SetShowDesigning(false);
    TrayIcon1->OnDblClick = [this](TComponent* s) { CPUStatistics1Click(s); };

    PopupMenu1 = std::make_unique<TPopupMenu>(this);
    CPUStatistics1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    CPUStatistics1->SetCaption("&CPU Statistics");
    CPUStatistics1->OnClick = [this](TComponent* s) { CPUStatistics1Click(s); };
    SystemInfo1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    SystemInfo1->SetCaption("&System Info");
    N2 = std::make_unique<TMenuItem>(PopupMenu1.get());
    N2->SetCaption("-");
    Properties1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    Properties1->SetCaption("&Properties");
    Help1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    Help1->SetCaption("&Help");
    Help1->OnClick = [this](TComponent* s) { Help1Click(s); };
    About1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    About1->SetCaption("&About");
    N1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    N1->SetCaption("-");
    Exit1 = std::make_unique<TMenuItem>(PopupMenu1.get());
    Exit1->SetCaption("E&xit");
    Exit1->OnClick = [this](TComponent* s) { Exit1Click(s); };
    for (TMenuItem* item : {CPUStatistics1.get(), SystemInfo1.get(), N2.get(), Properties1.get(),
                            Help1.get(), About1.get(), N1.get(), Exit1.get()})
        PopupMenu1->Add(item);
    TrayIcon1->SetPopupMenu(PopupMenu1.get());
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate(TComponent*)
{
    ShowWindow(Handle(), SW_HIDE);
    SetTop(GetSystemMetrics(SM_CYSCREEN));
    Application->SetTitle("Quorvane");
    SysInfoBusy = false;
    StatsGuard = false;
    LastUsage = 0;

    {
        const TIniFile ini(settings::kIniFileName);
        // Computed wide: a hand-edited Height near the 32-bit minimum still gives its true
        // middle row instead of an overflow that would stop start-up half-way.
        const std::int64_t height = ini.ReadInt("Desktop", "Height", 67);
        GraphMid = static_cast<std::int32_t>((height - 2) / 2);
        StatsOnTop = ini.ReadFlag("Settings", "AlwaysOnTop", false);
        StatsAtStartup = ini.ReadFlag("Settings", "StartStats", false);
        Timer1->SetInterval(settings::StartupInterval(ini.ReadInt("Settings", "Frequency", 3)));
        IconLetter = settings::StyleLetter(ini.ReadInt("Settings", "Style", 0));
        GraphForeColor = PaletteColor(ini.ReadInt("Settings", "ForegroundColor", 9));
        const std::int32_t background = ini.ReadInt("Settings", "BackgroundColor", 15);
        GraphBackColor = PaletteColor(background);
        GridLineColor = settings::GridLineColorFor(background);
    }

    {
        TWinRegistry registry(HKEY_DYN_DATA, kStatsKey);
        BYTE buffer[4] = {};
        registry.ReadSubKeyBinary("StartSrv", "KERNEL", buffer, 4);
        registry.ReadSubKeyBinary("StartStat", "KERNEL\\CPUUsage", buffer, 4);
    }
    TrayIcon1->SetActive(true);
}

TColor TForm1::PaletteColor(std::int32_t index) const { return settings::PaletteColor(index); }

void TForm1::Timer1Timer(TComponent*)
{
    Hide();
    TWinRegistry registry(HKEY_DYN_DATA, kStatsKey);
    BYTE buffer[4] = {};
    // Fewer than 4 bytes: nothing was measured, so nothing shown changes.
    if (registry.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer, 4) < 4)
        return;
    const std::int32_t load = fromLittleEndian(buffer);
    const std::int32_t level = LoadLevel(load);
    const std::string name =
        std::string(1, IconLetter) + "EVEL" + ZeroPad(static_cast<std::uint16_t>(level), 3);
    TrayIcon1->Icon()->SetHandle(LoadIconA(HInstance, name.c_str()));
    TrayIcon1->SetToolTip("CPU Usage: " + std::to_string(load) + " %");
    LastUsage = load;
}

void TForm1::FormClose(TComponent*, TCloseAction&)
{
    TWinRegistry registry(HKEY_DYN_DATA, kStatsKey);
    BYTE buffer[4] = {};
    registry.ReadSubKeyBinary("StopSrv", "KERNEL", buffer, 4);
    registry.ReadSubKeyBinary("StopStat", "KERNEL\\CPUUsage", buffer, 4);
}

void TForm1::Exit1Click(TComponent*) { Close(); }

void TForm1::Help1Click(TComponent*) { Application->HelpContext(1); }

void CreateProgramForms(TApplication& application)
{
    // Unit Main: no task-bar button.
    ShowWindow(application.Handle(), SW_HIDE);
    application.Initialize();
    application.SetHelpFile("Quorvane.hlp");
    Form1 = application.CreateForm(std::make_unique<TForm1>());
}

// The statistics window arrives with its own form; until then the command does nothing.
void TForm1::CPUStatistics1Click(TComponent*) {}

int RunQuorvane(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Icons and cursors, before the application object loads its icon.
    RegisterProgramResources();

    // The real registry: the performance statistics of this machine.
    InProcessRegistry registry;
    PerfSource perf("/proc");
    perf.publish(registry);
    ScopedBackend<IRegistry> registryBackend(registry);

    int exitCode = 0;
    try {
        TApplication application(QCoreApplication::applicationFilePath().toStdString());
        Application = &application;
        CreateProgramForms(application);
        exitCode = application.Run();
        application.DestroyForms();
    } catch (const HaltRequest& halt) {
        exitCode = halt.exitCode;
    }
    Application = nullptr;
    return exitCode;
}
