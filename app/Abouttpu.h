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

    // Controls, in declaration order; each parent comes before its children.
    std::unique_ptr<platform::TPanel> Panel1;
    std::unique_ptr<platform::TBitBtn> OKButton;
    std::unique_ptr<platform::TPanel> Panel2;
    std::unique_ptr<platform::TPanel> Panel3;
    std::unique_ptr<platform::TPanel> Panel4;
    std::unique_ptr<platform::TPanel> Panel5;
    std::unique_ptr<platform::TPanel> Panel6;
    std::unique_ptr<platform::TPanel> Panel7;
    std::unique_ptr<platform::TImage> Image1;
    std::unique_ptr<platform::TTimer> Timer1;
    std::unique_ptr<TUrlLabel> UrlLabel1;
    std::unique_ptr<TUrlLabel> UrlLabel2;

    void FormCreate(platform::TComponent* Sender);
    void Timer1Timer(platform::TComponent* Sender);
    void OKButtonClick(platform::TComponent* Sender);

    std::int32_t barLevel() const { return BarLevel; }
    std::int32_t barStep() const { return BarStep; }

private:
    std::int32_t BarLevel = 0;
    std::int32_t BarStep = 0;
};
