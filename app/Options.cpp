/*
 * Moves six settings between the settings file, the dialog's controls and the running main form.
 * The controls hold plain indexes and flags, and these are what the file stores; the mapping
 * functions turn an index into an interval, icon letter or colour only when OK applies it to
 * Form1. FormCreate must run through DoCreate() before the dialog is shown, or the controls keep
 * the constructor's defaults. ZeroPad stands apart from the dialog: the main form's tick uses it
 * to build icon names.
 */
#include "Options.h"

#include "Main.h"
#include "resources/TrayIcons.h"
#include "settings/IniFile.h"
#include "settings/Mappings.h"

#include <QFont>

using namespace platform;

namespace {

// The dialog font: 13 pixels high at 120 ppi, so 7.8 points on any screen.
QFont dialogFont()
{
    QFont font;
    // Qt tries the families in this order and takes the first one available.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(13.0 * 72.0 / 120.0);
    return font;
}

} // namespace

TForm3::TForm3(TComponent* owner) : TForm(owner)
{
    const auto s = [](int designPixels) { return ScaleDesign(designPixels); };
    setObjectName(QStringLiteral("Form3"));
    SetCaption("Quorvane Properties");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(s(353), s(340));
    SetPosition(TPosition::poScreenCenter);
    setFont(dialogFont());
    OnCreate = [this](TComponent* sender) { FormCreate(sender); };

    RadioGroup1 = new TRadioGroup(this);
    RadioGroup1->SetBounds(s(208), s(8), s(137), s(105));
    RadioGroup1->SetCaption(" Tray Icon &Style ");
    std::vector<std::string> styles;
    // The position of a caption in this list is what gets saved and later handed to IconStyleAt,
    // so the buttons have to follow the order of the style table.
    for (const resources::IconStyle& style : resources::IconStyles())
        styles.emplace_back(style.caption);
    RadioGroup1->SetItems(styles);
    RadioGroup1->SetItemIndex(0);

    RadioGroup2 = new TRadioGroup(this);
    RadioGroup2->SetBounds(s(8), s(8), s(193), s(105));
    RadioGroup2->SetCaption(" CPU Polling &Frequency ");
    RadioGroup2->SetColumns(2);
    // The saved value is the position in this list, not the milliseconds: "500 ms" is 3.
    // Reordering or inserting an entry changes the meaning of files already written and must be
    // matched in StartupInterval and DialogInterval.
    RadioGroup2->SetItems({"50 ms", "100 ms", "250 ms", "500 ms", "1 s", "2 s"});
    RadioGroup2->SetItemIndex(3);

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetBounds(s(8), s(200), s(337), s(73));
    GroupBox1->SetCaption(" Statistics &Colors (Left/Right click to change) ");

    ColorGrid1 = new TColorGrid(GroupBox1);
    ColorGrid1->SetGridOrdering(TGridOrdering::go8x2);
    ColorGrid1->SetBounds(s(16), s(21), s(304), s(40));
    ColorGrid1->SetForegroundIndex(9);
    ColorGrid1->SetBackgroundIndex(15);

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetBounds(s(60), s(288), s(89), s(33));
    BitBtn1->SetKind(TBitBtnKind::bkOK);
    BitBtn1->SetCaption("OK");
    BitBtn1->OnClick = [this](TComponent* sender) { BitBtn1Click(sender); };

    // No click handler is attached, so leaving by this button writes nothing and changes nothing
    // in Form1.
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetBounds(s(204), s(288), s(89), s(33));
    BitBtn2->SetKind(TBitBtnKind::bkCancel);
    BitBtn2->SetCaption("Cancel");

    GroupBox2 = new TGroupBox(this);
    GroupBox2->SetBounds(s(8), s(120), s(337), s(73));
    GroupBox2->SetCaption(" &Preferences ");

    CheckBox1 = new TCheckBox(GroupBox2);
    CheckBox1->SetBounds(s(64), s(20), s(241), s(17));
    CheckBox1->SetCaption("Statistics window always on top");

    CheckBox2 = new TCheckBox(GroupBox2);
    CheckBox2->SetBounds(s(64), s(46), s(241), s(17));
    CheckBox2->SetCaption("Display statistics on startup");

    // Tab order; the colour grid is no tab stop, and each radio group offers one button.
    std::vector<QWidget*> chain;
    for (TRadioGroup* group : {RadioGroup1, RadioGroup2})
        for (int i = 0; i < static_cast<int>(group->Items().size()); ++i)
            chain.push_back(group->Button(i));
    for (QWidget* control : {static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2),
                             static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2)})
        chain.push_back(control);
    // Links each widget to the one before it, in sequence, as Qt needs for a chain: the pairs
    // (0,1), (1,2) and so on. The radio buttons must already exist, so this comes after both
    // SetItems calls.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm3::FormCreate(TComponent*)
{
    // The values come from the file, not from Form1, so the dialog shows what was last saved.
    const TIniFile ini(settings::kIniFileName);
    RadioGroup2->SetItemIndex(ini.Read(settings::kFrequency));
    RadioGroup1->SetItemIndex(ini.Read(settings::kStyle));
    CheckBox1->SetChecked(ini.Read(settings::kAlwaysOnTop));
    CheckBox2->SetChecked(ini.Read(settings::kStartStats));
    ColorGrid1->SetForegroundIndex(ini.Read(settings::kForegroundColor));
    ColorGrid1->SetBackgroundIndex(ini.Read(settings::kBackgroundColor));
}

void TForm3::BitBtn1Click(TComponent*)
{
    {
        // A failed write ends the handler here: nothing below is applied.
        TIniFile ini(settings::kIniFileName);
        ini.Write(settings::kFrequency, RadioGroup2->ItemIndex());
        ini.Write(settings::kStyle, RadioGroup1->ItemIndex());
        ini.Write(settings::kAlwaysOnTop, CheckBox1->Checked());
        ini.Write(settings::kStartStats, CheckBox2->Checked());
        ini.Write(settings::kForegroundColor, ColorGrid1->ForegroundIndex());
        ini.Write(settings::kBackgroundColor, ColorGrid1->BackgroundIndex());
    }
    // Without a main form the settings are still saved, but there is nothing to apply them to.
    if (!Form1)
        return;
    // An index with no interval gives an empty result, and the timer then keeps its present one.
    if (const auto interval = settings::DialogInterval(RadioGroup2->ItemIndex()))
        Form1->Timer1->SetInterval(*interval);
    // Takes effect at the next tick, when Timer1Timer puts this letter at the front of the icon
    // name.
    Form1->IconLetter = resources::IconStyleAt(RadioGroup1->ItemIndex()).letter;
    Form1->StatsOnTop = CheckBox1->Checked();
    // New colours apply to columns drawn from the next tick on. Columns already on the chart keep
    // theirs until they scroll out or a resize of the panel clears the image.
    Form1->GraphForeColor = Form1->PaletteColor(ColorGrid1->ForegroundIndex());
    Form1->GraphBackColor = Form1->PaletteColor(ColorGrid1->BackgroundIndex());
    Form1->GridLineColor = settings::GridLineColorFor(ColorGrid1->BackgroundIndex());
}

std::string ZeroPad(std::uint16_t Value, std::uint8_t Width)
{
    // Seven zeros in front make short values long enough to cut. Level 70 with Width 3 becomes
    // "000000070" and gives "070"; 12345 with Width 3 loses its leading digits and gives "345".
    std::string text = "0000000" + std::to_string(Value);
    // Keeps the unsigned subtraction below from wrapping. The padding stops at seven zeros, so
    // Value 5 with Width 10 gives the eight characters "00000005".
    if (Width >= text.size())
        return text;
    return text.substr(text.size() - Width);
}
