#pragma once
// Unit Main: TForm1, the invisible main form that owns the polling timer, the tray icon and
// its menu, and holds the state the other forms share.

#include "components/Just1_32.h"
#include "components/TrayIcon.h"
#include "platform/base/Types.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Timer.h"

#include <cstdint>
#include <memory>
#include <string>

class TForm1 final : public platform::TForm {
public:
    // Loads the form data: properties, then Timer1, TrayIcon1, PopupMenu1 with its items,
    // and last JustOne321, which ends a second instance on the spot.
    explicit TForm1(platform::TComponent* owner = nullptr);
    ~TForm1() override;

    // Components, in declaration order; no widgets, so the form owns them (no Qt parent).
    std::unique_ptr<platform::TTimer> Timer1;
    std::unique_ptr<TTrayIcon> TrayIcon1;
    std::unique_ptr<platform::TPopupMenu> PopupMenu1;
    std::unique_ptr<platform::TMenuItem> About1;
    std::unique_ptr<platform::TMenuItem> N1;
    std::unique_ptr<platform::TMenuItem> Exit1;
    std::unique_ptr<platform::TMenuItem> SystemInfo1;
    std::unique_ptr<platform::TMenuItem> CPUStatistics1;
    std::unique_ptr<platform::TMenuItem> Properties1;
    std::unique_ptr<TJustOne32> JustOne321;
    std::unique_ptr<platform::TMenuItem> Help1;
    std::unique_ptr<platform::TMenuItem> N2;

    // Handlers.
    void FormCreate(platform::TComponent* Sender);
    void Timer1Timer(platform::TComponent* Sender);
    void FormClose(platform::TComponent* Sender, platform::TCloseAction& Action);
    void Exit1Click(platform::TComponent* Sender);
    // The "&System Info" report (the name is historical: no tray double-click runs it).
    void TrayIcon1DblClick(platform::TComponent* Sender);
    void Help1Click(platform::TComponent* Sender);
    void About1Click(platform::TComponent* Sender);
    void Properties1Click(platform::TComponent* Sender);
    void CPUStatistics1Click(platform::TComponent* Sender);

    // The chart: one column per tick on the statistics window's surface, and its caption.
    void UpdateGraph();
    void DrawGridLines();

    // The palette colour of a settings index (uses no state of the form).
    platform::TColor PaletteColor(std::int32_t index) const;

    // Main-form state, shared with the other forms through Form1.
    bool SysInfoBusy = false;
    bool StatsGuard = false;
    std::int32_t LastUsage = 0;
    std::int32_t GraphMid = 0;
    char IconLetter = 'L';
    bool StatsOnTop = false;
    bool StatsAtStartup = false;
    platform::TColor GraphForeColor = 0;
    platform::TColor GraphBackColor = 0;
    platform::TColor GridLineColor = 0;
    std::string SpanText; // at most 255 characters
};

extern TForm1* Form1;

// "CPU Usage: N %", the load as the tooltip and the statistics window's caption show it,
// after `before`; `before` with the label is cut to 255 characters, as the caption's text is.
std::string LoadText(std::int32_t load, const std::string& before = {});

// The level icon's level for a load: the load to the nearest ten, ties to even. A load
// outside 0..100 is taken as the nearest end of that range, so it still names an icon.
std::int32_t LoadLevel(std::int32_t load);
