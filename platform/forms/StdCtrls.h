#pragma once
// Standard dialog controls of the forms library: radio group, check box, group box, button
// with glyph, label. Positions are pixels relative to the parent; a layout made at 120 ppi
// is scaled by the caller with ScaleDesign. Captions use '&' for the access letter.

#include "Forms.h"
#include "Graphics.h"
#include "Menus.h"
#include "Screen.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

namespace platform {

// Position and size of a control, in pixels of its parent.
class TControl {
public:
    explicit TControl(QWidget& self) : m_self(self) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    virtual void SetBounds(int left, int top, int width, int height);
    int Left() const { return m_self.x(); }
    int Top() const { return m_self.y(); }
    int Width() const { return m_self.width(); }
    int Height() const { return m_self.height(); }

private:
    QWidget& m_self;
};

// A framed group. The caption sits on the frame's top line, half a text height below the
// top edge, so that children placed for the forms library's layouts clear the frame.
class TGroupBox final : public QGroupBox, public TControl {
public:
    explicit TGroupBox(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TCheckBox final : public QCheckBox, public TControl {
public:
    explicit TCheckBox(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
};

// A group box of radio buttons, one per item, laid out column by column, framed like TGroupBox. At
// most one is selected; ItemIndex -1 means none. The group is one tab stop (the selected button, or
// the first one when none is selected); the arrow keys move the selection through the items.
class TRadioGroup final : public QGroupBox, public TControl {
public:
    explicit TRadioGroup(QWidget* parent);
    ~TRadioGroup() override;

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return m_items; }
    int Columns() const { return m_columns; }
    // At least one column.
    void SetColumns(int columns);

    int ItemIndex() const { return m_itemIndex; }
    // Below -1 gives -1 (nothing selected); at or above the item count gives the last item.
    void SetItemIndex(int index);

    // The button of an item, for tests and keyboard handling.
    QRadioButton* Button(int index) const;

    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrangeButtons();
    void updateButtons();
    void buttonClicked(int index);

    std::vector<std::string> m_items;
    std::vector<QRadioButton*> m_buttons;
    int m_columns = 1;
    int m_itemIndex = -1;
};

enum class TBitBtnKind { bkCustom, bkOK, bkCancel };

// A push button with a glyph. The OK kind draws a check mark, is the default button and
// gives the form the result mrOk; the Cancel kind draws a cross, is the cancel button and
// gives mrCancel. A click first sets the form's modal result, then runs OnClick.
class TBitBtn final : public QPushButton, public TControl, public IButtonControl {
public:
    explicit TBitBtn(QWidget* parent);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TBitBtnKind Kind() const { return m_kind; }
    // Sets the glyph, the modal result and the default or cancel role of the kind.
    void SetKind(TBitBtnKind kind);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int result) { m_modalResult = result; }
    bool Default() const { return isDefault(); }
    void SetDefault(bool isDefaultButton) { setDefault(isDefaultButton); }
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool isCancelButton) { m_cancel = isCancelButton; }

    bool IsDefaultButton() const override { return isDefault(); }
    bool IsCancelButton() const override { return m_cancel; }
    void Click() override;

    TNotifyEvent OnClick;

private:
    TBitBtnKind m_kind = TBitBtnKind::bkCustom;
    int m_modalResult = mrNone;
    bool m_cancel = false;
};

// The glyphs of the OK and Cancel kinds, drawn at the given size in pixels (transparent).
QImage CheckMarkGlyph(int size);
QImage CrossGlyph(int size);

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

using TMouseEvent = std::function<void(TComponent* sender, TMouseButton button, int x, int y)>;

// A text label. '&' marks the access letter when a focus control is set ("&&" is a plain
// '&'); with AutoSize the label fits its text.
// Mouse: a press runs MouseDown and a release MouseUp, for every button. A left press and
// release both on the label is a click: Click runs at the release, before MouseUp. The second
// press of a double click starts no click. A right click opens the popup menu at the pointer.
class TLabel : public QLabel, public TControl {
public:
    explicit TLabel(QWidget* parent);
    ~TLabel() override;

    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    void SetAlignment(TAlignment alignment);
    void SetWordWrap(bool wrap);
    // Alt + the access letter focuses this control.
    void SetFocusControl(QWidget* control);

    // The text colour ($00BBGGRR); clWindowText until set.
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor color);
    // A transparent label lets its parent show behind the text.
    bool Transparent() const { return !autoFillBackground(); }
    void SetTransparent(bool transparent) { setAutoFillBackground(!transparent); }
    // A screen cursor number (TScreen::Cursors); crDefault for the normal arrow.
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { m_popupMenu = menu; }

    // Each runs its event handler; derived labels add behaviour around them.
    virtual void Click();
    virtual void MouseDown(TMouseButton button, int x, int y);
    virtual void MouseUp(TMouseButton button, int x, int y);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();

    std::string m_caption;
    bool m_autoSize = true;
    QWidget* m_focusControl = nullptr;
    TColor m_fontColor = clWindowText;
    TCursor m_cursor = crDefault;
    TPopupMenu* m_popupMenu = nullptr;
    bool m_clickPending = false;
};

} // namespace platform
