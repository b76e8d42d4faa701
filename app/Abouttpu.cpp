/*
 * Builds a modal box laid out in design pixels that are scaled as each control is placed, then
 * animates a meter in it. The constructor creates the controls and stores the handlers; the
 * creator must then call DoCreate(), so that FormCreate gives the meter its starting level and
 * direction. From then on each Timer1 tick moves the level one step and repaints two colour bands
 * over Image1's bitmap. BarLevel and BarStep carry the meter's state from tick to tick.
 */
#include "Abouttpu.h"

#include "platform/forms/Graphics.h"
#include "platform/forms/Screen.h"
#include "resources/AboutPicture.h"

#include <QFont>

using namespace platform;

namespace {

// The maker's details shown in the box.
const char* const kNotice = "Written by the Quorvane developers";
const char* const kAddress1 = "quorvane@example.com";
const char* const kAddress2 = "support@example.com";

// A font of the design, its character height scaled with the layout.
QFont designFont(int pixelHeightAt120ppi, bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // Where the named family is not installed, the hint steers Qt to another sans serif face.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(ScaleDesign(pixelHeightAt120ppi));
    font.setBold(bold);
    return font;
}

template <class Control> void place(Control& control, int left, int top, int width, int height)
{
    control.SetBounds(ScaleDesign(left), ScaleDesign(top), ScaleDesign(width), ScaleDesign(height));
}

TPanel* makePanel(QWidget* parent, TComponent* owner, int left, int top, int width, int height,
                  const char* caption)
{
    auto* panel = new TPanel(parent, owner);
    place(*panel, left, top, width, height);
    panel->SetBevelOuter(TBevelCut::bvLowered);
    panel->SetCaption(caption);
    return panel;
}

TUrlLabel* makeLink(QWidget* parent, const char* address)
{
    auto* label = new TUrlLabel(parent);
    // The label takes 217 of the 219 design pixels of Panel5 or Panel6, leaving one at each side.
    // Auto-size goes off below so that it keeps this width and the address is centred in the
    // panel, not in its own text.
    place(*label, 1, 3, 217, 16);
    label->SetAutoSize(false);
    label->SetAlignment(TAlignment::taCenter);
    label->SetTransparent(true);
    QFont font = designFont(13);
    font.setUnderline(true);
    label->setFont(font);
    label->SetFontColor(clBlue);
    label->SetCursor(crHand);
    label->SetCaption(address);
    label->SetURL(std::string("mailto:") + address);
    return label;
}

} // namespace

TAboutBox::TAboutBox(TComponent* owner) : TForm(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    SetCaption("About");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(ScaleDesign(354), ScaleDesign(266));
    SetPosition(TPosition::poScreenCenter);
    setFont(designFont(13));
    QPalette text = palette();
    text.setColor(QPalette::WindowText, Qt::black);
    setPalette(text);
    // Only stored here: it runs when About1Click calls DoCreate(), after construction and before
    // ShowModal().
    OnCreate = [this](TComponent* s) { FormCreate(s); };

    Panel1 = makePanel(this, this, 10, 10, 331, 200, "");
    Panel1->SetBevelInner(TBevelCut::bvRaised);

    OKButton = new TBitBtn(this);
    place(*OKButton, 130, 223, 96, 33);
    OKButton->SetKind(TBitBtnKind::bkOK);
    OKButton->SetCaption("OK");
    OKButton->setFont(designFont(15, true));
    OKButton->SetDefault(true);
    OKButton->OnClick = [this](TComponent* s) { OKButtonClick(s); };

    // Panel1 is the parent of these panels, so it has to exist first and their positions count
    // from its corner.
    Panel2 = makePanel(Panel1, this, 105, 16, 208, 25, "Quorvane");
    Panel3 = makePanel(Panel1, this, 105, 55, 208, 25, "Version 1.2");
    Panel4 = makePanel(Panel1, this, 16, 96, 297, 25, kNotice);
    Panel5 = makePanel(Panel1, this, 94, 128, 219, 25, "");
    Panel6 = makePanel(Panel1, this, 94, 160, 219, 25, "");
    Panel7 = makePanel(Panel1, this, 16, 128, 65, 57, "E-mail:");

    // The picture keeps its own size: bitmaps are not scaled with the layout.
    Image1 = new TImage(Panel1, this);
    const QImage picture = resources::AboutMeterPicture();
    Image1->SetBounds(ScaleDesign(24), ScaleDesign(16), picture.width(), picture.height());
    Image1->Bitmap().LoadFromImage(picture);

    Timer1 = std::make_unique<TTimer>(this);
    Timer1->SetInterval(500);
    Timer1->SetEnabled(true);
    Timer1->OnTimer = [this](TComponent* s) { Timer1Timer(s); };

    UrlLabel1 = makeLink(Panel5, kAddress1);
    UrlLabel2 = makeLink(Panel6, kAddress2);

    // The active control when the box opens.
    OKButton->setFocus();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::FormCreate(TComponent*)
{
    // The meter starts at its upper limit, so the first tick tries 67, is turned back to 61 and
    // makes the step -6; the second tick shows 55.
    BarLevel = 61;
    BarStep = 6;
    Timer1->SetEnabled(true);
}

void TAboutBox::Timer1Timer(TComponent*)
{
    BarLevel += BarStep;
    // A step that would leave 1..61 is undone and the direction reversed, so the end level stays
    // for two ticks. Going down, 7 gives 1, then -5 is refused and 1 stays with step 6, then 7
    // follows.
    if (BarLevel <= 0 || BarLevel > 61) {
        BarLevel -= BarStep;
        BarStep = -BarStep;
    }
    // These coordinates are bitmap pixels and are not passed through ScaleDesign, because the
    // picture itself is shown unscaled.
    TCanvas& canvas = Image1->Canvas();
    canvas.Brush().Color = clGreen;
    canvas.FillRect(Rect(2, 2, 61, BarLevel));
    canvas.Brush().Color = clLime;
    canvas.FillRect(Rect(2, BarLevel + 1, 61, 61));
}

void TAboutBox::OKButtonClick(TComponent*) { Close(); }
