/*
 * Gives a label the look and mouse handling of a link. The constructor sets the style and builds a
 * one-item popup menu that the label owns and whose handler calls back into it. A left press and
 * release swap the font colour through m_SavedFontColor, while Click picks the text to open.
 */
#include "UrlLabel.h"

#include "platform/api/Clipboard.h"
#include "platform/api/Resources.h"
#include "platform/api/ShellOpen.h"
#include "platform/base/SysUtils.h"
#include "platform/forms/Application.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Screen.h"

#include <QFont>

using namespace platform;

TUrlLabel::TUrlLabel(QWidget* parent) : TLabel(parent)
{
    Screen->SetCursors(crHand, LoadCursorA(HInstance, "HAND"));
    SetCursor(crHand);
    m_ActiveColor = clPurple;
    SetFontColor(clBlue);
    QFont underlined = font();
    underlined.setUnderline(true);
    underlined.setBold(false);
    underlined.setItalic(false);
    underlined.setStrikeOut(false);
    setFont(underlined);

    m_CopyMenu = std::make_unique<TPopupMenu>(nullptr);
    m_CopyItem = std::make_unique<TMenuItem>(m_CopyMenu.get());
    m_CopyItem->SetCaption("Copy");
    m_CopyItem->OnClick = [this](TComponent* sender) { CopyClick(sender); };
    m_CopyMenu->Add(m_CopyItem.get());
    SetPopupMenu(m_CopyMenu.get());
}

// The menu item goes before its menu.
TUrlLabel::~TUrlLabel()
{
    // The label lets go of the menu first, so it holds no pointer to a menu being destroyed.
    SetPopupMenu(nullptr);
    m_CopyItem.reset();
    m_CopyMenu.reset();
}

void TUrlLabel::Click()
{
    TLabel::Click();
    // A URL of blanks counts as none: with "  " as the URL and "readme.txt" as the caption, the
    // caption is opened. Trimming serves only the tests; the text is passed on untrimmed.
    const std::string& target = platform::Trim(m_URL).empty() ? Caption() : m_URL;
    if (platform::Trim(target).empty())
        return;
    // The result is not looked at: a target nobody handles simply opens nothing.
    ShellExecuteA(Application ? Application->Handle() : 0, "open", target.c_str(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void TUrlLabel::MouseDown(TMouseButton button, int x, int y)
{
    if (button == TMouseButton::mbLeft) {
        // Read at each press, so a font colour set since the last click is the one that comes
        // back.
        m_SavedFontColor = FontColor();
        SetFontColor(m_ActiveColor);
    }
    TLabel::MouseDown(button, x, y);
}

void TUrlLabel::MouseUp(TMouseButton button, int x, int y)
{
    if (button == TMouseButton::mbLeft)
        SetFontColor(m_SavedFontColor);
    TLabel::MouseUp(button, x, y);
}

void TUrlLabel::CopyClick(TComponent*) { Clipboard()->SetAsText(Caption()); }
