#pragma once
// TUrlLabel: a label that behaves like a hyperlink. Blue and underlined with the hand
// cursor; purple while the left button is held on it; a click opens its URL (or, with no
// URL, its caption) through the shell; its own popup menu copies the caption.

#include "platform/base/Types.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

#include <memory>
#include <string>

class TUrlLabel final : public platform::TLabel {
public:
    // Registers the "HAND" cursor as screen cursor 5 (again, for every label) and shows it.
    explicit TUrlLabel(QWidget* parent);
    ~TUrlLabel() override;

    const std::string& URL() const { return m_URL; }
    void SetURL(const std::string& url) { m_URL = url; }
    platform::TColor ActiveColor() const { return m_ActiveColor; }
    void SetActiveColor(platform::TColor color) { m_ActiveColor = color; }

    void Click() override;
    void MouseDown(platform::TMouseButton button, int x, int y) override;
    void MouseUp(platform::TMouseButton button, int x, int y) override;

private:
    void CopyClick(platform::TComponent* Sender);

    std::string m_URL;
    platform::TColor m_SavedFontColor = 0;
    platform::TColor m_ActiveColor = platform::clPurple;
    std::unique_ptr<platform::TPopupMenu> m_CopyMenu;
    std::unique_ptr<platform::TMenuItem> m_CopyItem;
};

// The cursor number the hand is registered under.
constexpr platform::TCursor crHand = 5;
