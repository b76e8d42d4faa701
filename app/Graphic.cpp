#include "Graphic.h"

#include "Main.h"
#include "platform/api/Windows.h"
#include "platform/base/Checked.h"
#include "platform/forms/Application.h"
#include "settings/IniFile.h"
#include "settings/Mappings.h"

#include <limits>

using namespace platform;

TForm2* Form2 = nullptr;
bool FirstResizePending = true;

std::string ChartSpanText(std::int32_t imageWidth, std::int32_t intervalMs)
{
    return std::to_string(checked::div(checked::mul(imageWidth, intervalMs), 1000));
}

namespace {

std::int32_t timerInterval()
{
    const unsigned interval = Form1->Timer1->Interval();
    if (interval > static_cast<unsigned>(std::numeric_limits<std::int32_t>::max()))
        throw EIntOverflow();
    return static_cast<std::int32_t>(interval);
}

} // namespace

TForm2::TForm2(TComponent* owner) : TForm(owner)
{
    setObjectName(QStringLiteral("Form2"));
    move(237, 195);
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetWidth(408);
    SetHeight(107);
    SetCaption("Form2");
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    setFont(font);

    Panel1 = new TPanel(this, this);
    Panel1->SetBounds(0, 0, 400, 75);
    Panel1->SetAlign(TAlign::alClient);
    Panel1->SetBevelOuter(TBevelCut::bvLowered);
    Panel1->SetColor(clWindow);

    Image1 = new TImage(Panel1, this);
    Image1->SetBounds(1, 1, 398, 73);
    Image1->SetAlign(TAlign::alClient);

    // Handlers last: none runs while the form's data is loaded.
    Panel1->OnResize = [this](TComponent* s) { Panel1Resize(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
    OnCreate = [this](TComponent* s) { FormCreate(s); };
    OnHide = [this](TComponent* s) { FormHide(s); };
    OnResize = [this](TComponent* s) { FormResize(s); };
    OnShow = [this](TComponent* s) { FormShow(s); };
}

// The panel and the image go with the form's widgets afterwards: no handler of theirs runs
// then, as nothing resizes or ticks during the form's destruction.
TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::FormCreate(TComponent*)
{
    // Realise the window (and its panel's) off screen; the panel's first notice comes here.
    // The screen's width as the top is as designed, no slip for the height: on a screen wider
    // than it is tall that lies below the bottom edge, so Show() keeps the window unmapped
    // (TForm::OffScreen) and nothing flashes; the widget tests hold it there.
    SetTop(GetSystemMetrics(SM_CXSCREEN));
    Show();
    Hide();

    {
        // The position defaults use the designed outer size: the client size comes after.
        const TIniFile ini(settings::kIniFileName);
        SetTop(ini.Read(settings::kWindowTop,
                        checked::div(checked::sub(GetSystemMetrics(SM_CYSCREEN), Height()), 2)));
        SetLeft(ini.Read(settings::kWindowLeft,
                         checked::div(checked::sub(GetSystemMetrics(SM_CXSCREEN), Width()), 2)));
        SetClientHeight(ini.Read(settings::kWindowHeight));
        SetClientWidth(ini.Read(settings::kWindowWidth));
    }

    Form1->SpanText = ChartSpanText(Image1->Width(), timerInterval());

    if (Form1->StatsAtStartup) {
        Form1->StatsGuard = true;
        Show();
        if (Form1->StatsOnTop)
            SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        else
            SetForegroundWindow(Handle());
    }
}

void TForm2::FormResize(TComponent*)
{
    Form1->SpanText = ChartSpanText(Image1->Width(), timerInterval());
}

void TForm2::FormShow(TComponent*)
{
    if (!FirstResizePending)
        ShowWindow(Application ? Application->Handle() : 0, SW_SHOW);
}

void TForm2::FormHide(TComponent*) { ShowWindow(Application ? Application->Handle() : 0, SW_HIDE); }

void TForm2::FormClose(TComponent*, TCloseAction&)
{
    Form1->StatsGuard = false;
    TIniFile ini(settings::kIniFileName);
    ini.Write(settings::kWindowTop, Top());
    ini.Write(settings::kWindowLeft, Left());
    ini.Write(settings::kWindowHeight, ClientHeight());
    ini.Write(settings::kWindowWidth, ClientWidth());
}

void TForm2::Panel1Resize(TComponent*)
{
    if (FirstResizePending) {
        FirstResizePending = false;
        return;
    }
    Form1->GraphMid = checked::div(Image1->Height(), 2);
    TCanvas& canvas = Image1->Canvas();
    canvas.Brush().Color = Form1->GraphBackColor;
    canvas.FillRect(Rect(0, 0, Image1->Width(), Image1->Height()));
}
