#pragma once
// Unit Graphic: TForm2, the statistics window that shows the load chart. The chart itself
// is drawn by TForm1::UpdateGraph on every tick, visible or not.

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"

#include <cstdint>
#include <string>

class TForm2 final : public platform::TForm {
public:
    // Loads the form data: the window's properties, then Panel1 and Image1.
    explicit TForm2(platform::TComponent* owner = nullptr);
    ~TForm2() override;

    // Controls; the form's widgets own them.
    platform::TPanel* Panel1;
    platform::TImage* Image1;

    void FormCreate(platform::TComponent* Sender);
    void FormResize(platform::TComponent* Sender);
    void FormShow(platform::TComponent* Sender);
    void FormHide(platform::TComponent* Sender);
    void FormClose(platform::TComponent* Sender, platform::TCloseAction& Action);
    void Panel1Resize(platform::TComponent* Sender);
};

extern TForm2* Form2;

// True until the chart panel's first resize notice, which only clears it.
extern bool FirstResizePending;

// Decimal text of the seconds the chart spans: image width x interval (ms) div 1000.
std::string ChartSpanText(std::int32_t imageWidth, std::int32_t intervalMs);
