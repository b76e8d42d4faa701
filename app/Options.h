#pragma once
// Unit Options: TForm3, the Properties dialog, and the ZeroPad formatter.

#include "platform/forms/ColorGrid.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

#include <cstdint>
#include <string>

// The Properties dialog: polling frequency, icon style, the two statistics-window
// preferences and the chart colours. Reads them from the settings file when created; OK
// writes all six and applies them to the running program.
class TForm3 final : public platform::TForm {
public:
    // Loads the form data: a layout made at 120 ppi, scaled to the screen.
    explicit TForm3(platform::TComponent* owner = nullptr);

    // Controls, in tab order; the form's widgets own them.
    platform::TRadioGroup* RadioGroup1;
    platform::TRadioGroup* RadioGroup2;
    platform::TGroupBox* GroupBox1;
    platform::TColorGrid* ColorGrid1;
    platform::TBitBtn* BitBtn1;
    platform::TBitBtn* BitBtn2;
    platform::TGroupBox* GroupBox2;
    platform::TCheckBox* CheckBox1;
    platform::TCheckBox* CheckBox2;

    void FormCreate(platform::TComponent* Sender);
    void BitBtn1Click(platform::TComponent* Sender);
};

// Value in decimal with leading zeros, cut to its last Width characters.
std::string ZeroPad(std::uint16_t Value, std::uint8_t Width);
