#include "Main.h"

#include "Abouttpu.h"
#include "Graphic.h"
#include "Options.h"
#include "SysInfoReport.h"
#include "platform/api/Dialogs.h"
#include "platform/api/Registry.h"
#include "platform/api/Resources.h"
#include "platform/api/SystemInfo.h"
#include "platform/api/Windows.h"
#include "platform/base/Checked.h"
#include "platform/base/LittleEndian.h"
#include "platform/base/ScopeExit.h"
#include "platform/forms/Application.h"
#include "platform/forms/Graphics.h"
#include "registry/WinRegistry.h"
#include "resources/TrayIcons.h"
#include "settings/IniFile.h"
#include "settings/Mappings.h"

#include <algorithm>

using namespace platform;

TForm1* Form1 = nullptr;

namespace {

const char* const kStatsKey = "PerfStats";

// The tray menu from top to bottom: the member holding each item, its caption ("-" for a
// separator) and the handler its click runs (none for a separator).
struct MenuRow {
    std::unique_ptr<TMenuItem> TForm1::*item;
    const char* caption;
    void (TForm1::*handler)(TComponent*);
};
const MenuRow kMenu[] = {
    {&TForm1::CPUStatistics1, "&CPU Statistics", &TForm1::CPUStatistics1Click},
    {&TForm1::SystemInfo1, "&System Info", &TForm1::TrayIcon1DblClick},
    {&TForm1::N2, "-", nullptr},
    {&TForm1::Properties1, "&Properties", &TForm1::Properties1Click},
    {&TForm1::Help1, "&Help", &TForm1::Help1Click},
    {&TForm1::About1, "&About", &TForm1::About1Click},
    {&TForm1::N1, "-", nullptr},
    {&TForm1::Exit1, "E&xit", &TForm1::Exit1Click},
};

} // namespace

std::string LoadText(std::int32_t load, const std::string& before)
{
    std::string text = before + "CPU Usage: ";
    if (text.size() > 255)
        text.resize(255);
    return text + std::to_string(load) + " %";
}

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
    for (const MenuRow& row : kMenu) {
        std::unique_ptr<TMenuItem>& item = this->*row.item;
        item = std::make_unique<TMenuItem>(PopupMenu1.get());
        item->SetCaption(row.caption);
        if (row.handler)
            item->OnClick = [this, handler = row.handler](TComponent* s) { (this->*handler)(s); };
        PopupMenu1->Add(item.get());
    }
    TrayIcon1->SetPopupMenu(PopupMenu1.get());

    JustOne321 = std::make_unique<TJustOne32>(this);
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
        const std::int64_t height = ini.Read(settings::kWindowHeight);
        GraphMid = static_cast<std::int32_t>((height - 2) / 2);
        StatsOnTop = ini.Read(settings::kAlwaysOnTop);
        StatsAtStartup = ini.Read(settings::kStartStats);
        Timer1->SetInterval(settings::StartupInterval(ini.Read(settings::kFrequency)));
        IconLetter = resources::IconStyleAt(ini.Read(settings::kStyle)).letter;
        GraphForeColor = PaletteColor(ini.Read(settings::kForegroundColor));
        const std::int32_t background = ini.Read(settings::kBackgroundColor);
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
    // The load is measured as it is read: the program's PerfSource (platform/linux) serves
    // the busy share of /proc/stat since the previous read under this key.
    TWinRegistry registry(HKEY_DYN_DATA, kStatsKey);
    BYTE buffer[4] = {};
    // Fewer than 4 bytes: nothing was measured, so nothing shown changes.
    if (registry.ReadSubKeyBinary("StatData", "KERNEL\\CPUUsage", buffer, 4) < 4)
        return;
    const std::int32_t load = decodeLittleEndian(buffer);
    const std::int32_t level = LoadLevel(load);
    const std::string name =
        std::string(1, IconLetter) + "EVEL" + ZeroPad(static_cast<std::uint16_t>(level), 3);
    TrayIcon1->Icon()->SetHandle(LoadIconA(HInstance, name.c_str()));
    TrayIcon1->SetToolTip(LoadText(load));
    LastUsage = load;
    UpdateGraph();
}

void TForm1::UpdateGraph()
{
    // Only a main form without its statistics window (as in tests of the tick) has none.
    if (!Form2)
        return;
    TImage& image = *Form2->Image1;
    TBitmap& bitmap = image.Bitmap();
    bitmap.SetWidth(Form2->Panel1->Width());
    bitmap.SetHeight(Form2->Panel1->Height());

    Form2->SetCaption(LoadText(LastUsage, "[" + SpanText + "s]  -  "));

    const std::int32_t w = image.Width();
    const std::int32_t h = image.Height();
    TCanvas& canvas = image.Canvas();
    canvas.CopyRect(Rect(0, 0, checked::sub(w, 1), h), canvas, Rect(1, 0, w, h));
    // The exact integer quotient, truncated toward zero.
    const std::int32_t idle = checked::div(checked::mul(h, checked::sub(100, LastUsage)), 100);
    const std::int32_t x = checked::sub(w, 1);
    canvas.Brush().Color = GraphBackColor;
    canvas.FillRect(Rect(x, 0, w, idle));
    canvas.Brush().Color = GraphForeColor;
    canvas.FillRect(Rect(x, idle, w, h));
    DrawGridLines();
}

void TForm1::DrawGridLines()
{
    TCanvas& canvas = Form2->Image1->Canvas();
    canvas.Pen().Color = GridLineColor;
    canvas.Pen().Width = 1;
    const std::int32_t w = Form2->Image1->Width();
    const std::int32_t half = checked::div(GraphMid, 2);
    canvas.MoveTo(0, GraphMid);
    canvas.LineTo(w, GraphMid);
    canvas.MoveTo(0, half);
    canvas.LineTo(w, half);
    const std::int32_t lower = checked::add(GraphMid, half);
    canvas.MoveTo(0, lower);
    canvas.LineTo(w, lower);
}

void TForm1::CPUStatistics1Click(TComponent*)
{
    // No statistics window yet: a click while the main form's create handler shows an error.
    if (StatsGuard || !Form2)
        return;
    StatsGuard = true;
    Form2->Show();
    if (StatsOnTop)
        SetWindowPos(Form2->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    else
        SetForegroundWindow(Form2->Handle());
    StatsGuard = false;
}

void TForm1::FormClose(TComponent*, TCloseAction&)
{
    TWinRegistry registry(HKEY_DYN_DATA, kStatsKey);
    BYTE buffer[4] = {};
    registry.ReadSubKeyBinary("StopSrv", "KERNEL", buffer, 4);
    registry.ReadSubKeyBinary("StopStat", "KERNEL\\CPUUsage", buffer, 4);
}

void TForm1::Exit1Click(TComponent*) { Close(); }

void TForm1::TrayIcon1DblClick(TComponent*)
{
    if (SysInfoBusy)
        return;
    SysInfoBusy = true;
    TWinRegistry registry(HKEY_DYN_DATA, kStatsKey);
    // Declared after the registry so it runs first on the way out: SysInfoBusy is cleared
    // also when the thread read fails, so the command works again after the error report.
    const ScopeExit clearBusy([this] { SysInfoBusy = false; });

    SysInfoFacts facts;
    OSVERSIONINFO version;
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    GetVersionExA(&version);
    facts.platformId = version.dwPlatformId;
    facts.majorVersion = version.dwMajorVersion;
    facts.minorVersion = version.dwMinorVersion;
    facts.buildNumber = version.dwBuildNumber;

    SYSTEM_INFO system;
    GetSystemInfo(&system);
    facts.processorType = system.dwProcessorType;
    facts.processors = system.dwNumberOfProcessors;

    MEMORYSTATUS memory;
    memory.dwLength = sizeof(MEMORYSTATUS);
    GlobalMemoryStatus(&memory);
    facts.totalPhysBytes = memory.dwTotalPhys;
    facts.availPhysBytes = memory.dwAvailPhys;

    BYTE buffer[4] = {};
    // Fewer than 4 bytes: no statistic.
    if (registry.ReadSubKeyBinary("StatData", "KERNEL\\Threads", buffer, 4) >= 4)
        facts.threads = decodeLittleEndian(buffer);

    const std::string report = SysInfoReportText(facts);
    MessageBoxA(0, report.c_str(), "Quorvane System Info", MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void TForm1::Help1Click(TComponent*) { Application->HelpContext(1); }

// No guard: a second command while a box is open opens another box of its own.
void TForm1::About1Click(TComponent*)
{
    auto box = std::make_unique<TAboutBox>(this);
    box->DoCreate();
    box->ShowModal();
}

void TForm1::Properties1Click(TComponent*)
{
    {
        const auto dialog = std::make_unique<TForm3>(this);
        dialog->DoCreate();
        dialog->ShowModal();
    }
    // After OK, Cancel, the close box and a failed write alike.
    if (Form2)
        SpanText =
            ChartSpanText(Form2->Image1->Width(), static_cast<std::int32_t>(Timer1->Interval()));
}
