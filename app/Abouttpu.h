#pragma once
// Unit Abouttpu: the About box, with the product name, version, the maker's notice, two
// e-mail links and a meter picture whose level steps up and down every half second.

#include "components/UrlLabel.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Timer.h"

#include <cstdint>
#include <memory>

class TAboutBox final : public platform::TForm {
public:
    // Loads the form data. Creation then runs FormCreate through DoCreate().
    explicit TAboutBox(platform::TComponent* owner);
    ~TAboutBox() override;

    // Controls, in declaration order; the form's widgets own them.
    platform::TPanel* Panel1;
    platform::TBitBtn* OKButton;
    platform::TPanel* Panel2;
    platform::TPanel* Panel3;
    platform::TPanel* Panel4;
    platform::TPanel* Panel5;
    platform::TPanel* Panel6;
    platform::TPanel* Panel7;
    platform::TImage* Image1;
    // A component, no widget: the form owns it, and it stops before the controls go.
    std::unique_ptr<platform::TTimer> Timer1;
    TUrlLabel* UrlLabel1;
    TUrlLabel* UrlLabel2;

    void FormCreate(platform::TComponent* Sender);
    void Timer1Timer(platform::TComponent* Sender);
    void OKButtonClick(platform::TComponent* Sender);

    std::int32_t barLevel() const { return BarLevel; }
    std::int32_t barStep() const { return BarStep; }

private:
    std::int32_t BarLevel = 0;
    std::int32_t BarStep = 0;
};
