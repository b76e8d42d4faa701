/*
 * Builds the dialog controls on Qt widgets, with captions converted between local 8-bit strings
 * and QString. Setters store the new state and then bring the Qt widget into line through a shared
 * step, such as updateButtons and arrangeButtons for the radio group or refresh for the label.
 * User input comes in through Qt signals, an event filter or event overrides, which update the
 * control's state first and then run the program's handlers inside dispatch. Both group boxes
 * share one frame painter, and the button glyphs are drawn in code.
 */
#include "StdCtrls.h"

#include "Graphics.h"
#include "platform/base/Dispatch.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// Reads up to the first NUL, so text behind an embedded one is not shown.
QString toQt(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string fromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Null for a null widget, and also when the top-level window is not a TForm.
TForm* parentForm(QWidget* widget)
{
    return widget ? dynamic_cast<TForm*>(widget->window()) : nullptr;
}

// The caption with its access marks taken out: "&&" is a plain '&', a single '&' vanishes.
std::string withoutAccessMarks(const std::string& caption)
{
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // Skips the mark and lets the next character through unexamined, which is how "&&" leaves
        // one '&'. "A&&B&C" becomes "A&BC"; a lone '&' at the very end has nothing to mark and is
        // dropped by the branch below.
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        else if (caption[i] == '&')
            continue;
        text += caption[i];
    }
    return text;
}

// Qt's styles draw a group's caption above its frame and start the frame below it; the forms
// library's layouts place children for a caption centred on the top frame line. So the frame
// is drawn here: etched, its top line through the middle of the caption, which stands 8 pixels
// in on the group's background.
void paintGroupFrame(QGroupBox& box)
{
    QPainter painter(&box);
    const QFontMetrics metrics = box.fontMetrics();
    const int textHeight = metrics.height();
    // With a text height of 16 the frame starts at row 7, and its two-pixel etched line covers
    // rows 7 and 8, the middle of the caption.
    const QRect frame = box.rect().adjusted(0, textHeight / 2 - 1, 0, 0);
    qDrawShadeRect(&painter, frame, box.palette(), true, 1, 0);

    const QString caption = box.title();
    if (caption.isEmpty())
        return;
    // Some styles hide the underline of the access letter until Alt is pressed; the caption
    // follows the style's answer for this box.
    const bool underline = box.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &box);
    const Qt::TextFlag mnemonic = underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    const auto flags =
        static_cast<int>(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | mnemonic);
    // The cut at the right keeps a long caption out of the last 8 pixels, so the frame's corner
    // stays visible.
    const QRect text = QRect(QPoint(8, 0), metrics.size(flags, caption))
                           .intersected(box.rect().adjusted(0, 0, -8, 0));
    // Wipes the frame line behind the caption, so it has to come after the frame and before the
    // text.
    painter.fillRect(text, box.palette().brush(box.backgroundRole()));
    box.style()->drawItemText(&painter, text, flags, box.palette(), box.isEnabled(), caption,
                              QPalette::WindowText);
}

QImage glyphCanvas(int size)
{
    // A new QImage holds undefined pixels; the fill makes them transparent before anything is
    // drawn.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

void TControl::SetBounds(int left, int top, int width, int height)
{
    m_self.setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// --- TGroupBox ---------------------------------------------------------------------------

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent), TControl(static_cast<QWidget&>(*this)) {}

std::string TGroupBox::Caption() const { return fromQt(title()); }
void TGroupBox::SetCaption(const std::string& caption) { setTitle(toQt(caption)); }
void TGroupBox::paintEvent(QPaintEvent*) { paintGroupFrame(*this); }

// --- TCheckBox ---------------------------------------------------------------------------

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent), TControl(static_cast<QWidget&>(*this)) {}

std::string TCheckBox::Caption() const { return fromQt(text()); }
void TCheckBox::SetCaption(const std::string& caption) { setText(toQt(caption)); }

// --- TRadioGroup -------------------------------------------------------------------------

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), TControl(static_cast<QWidget&>(*this))
{
}

TRadioGroup::~TRadioGroup() = default;

std::string TRadioGroup::Caption() const { return fromQt(title()); }
void TRadioGroup::SetCaption(const std::string& caption) { setTitle(toQt(caption)); }

void TRadioGroup::SetItems(const std::vector<std::string>& items)
{
    // Deleting a button also takes it out of the group's children and ends its connections, so
    // only the list is left to clear.
    for (QRadioButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    m_items = items;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        auto* button = new QRadioButton(toQt(m_items[i]), this);
        // Exclusivity is ours, so that "nothing selected" can be shown.
        button->setAutoExclusive(false);
        // Lets the group see arrow keys before the button does; see eventFilter.
        button->installEventFilter(this);
        const int index = static_cast<int>(i);
        // The clicked signal comes from user action or click(), not from setChecked, so
        // updateButtons can set the marks without coming back here.
        QObject::connect(button, &QRadioButton::clicked, this,
                         [this, index] { buttonClicked(index); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        m_buttons.push_back(button);
    }
    // The selection keeps its index when the items change, within the new count.
    const int count = static_cast<int>(m_items.size());
    // With index 4 and three new items the selection becomes 2; with no items it becomes -1.
    if (m_itemIndex >= count)
        m_itemIndex = count - 1;
    arrangeButtons();
    updateButtons();
}

void TRadioGroup::SetColumns(int columns)
{
    m_columns = std::max(1, columns);
    arrangeButtons();
}

void TRadioGroup::SetItemIndex(int index)
{
    const int count = static_cast<int>(m_items.size());
    // With no items both bounds are -1, so the result is -1. Setting the index from the program
    // does not run OnClick; only buttonClicked does.
    m_itemIndex = std::clamp(index, -1, count - 1);
    updateButtons();
}

QRadioButton* TRadioGroup::Button(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

void TRadioGroup::paintEvent(QPaintEvent*) { paintGroupFrame(*this); }

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void TRadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    // The caption's height sets where the rows start and how much room they share, so a new font
    // needs a new layout.
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
}

// Turns arrow keys on a radio button into a move of the selection. Other events, and other keys,
// go on to the base class and then to the button.
bool TRadioGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    int step = 0;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Right)
        step = 1;
    else if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Left)
        step = -1;
    const int count = static_cast<int>(m_buttons.size());
    if (step == 0 || count == 0)
        return QGroupBox::eventFilter(watched, event);
    // Moves from the focused button through the items, round from the last to the first.
    const auto focused = std::find(m_buttons.begin(), m_buttons.end(), watched);
    const int from = focused == m_buttons.end() ? 0 : static_cast<int>(focused - m_buttons.begin());
    // Adding count keeps the left side of the remainder from going negative: of three items, up
    // from 0 gives (0 - 1 + 3) % 3 = 2, and down from 2 gives (2 + 1 + 3) % 3 = 0.
    const int next = (from + step + count) % count;
    // An arrow key counts as a click: it selects the item and runs OnClick.
    buttonClicked(next);
    m_buttons[static_cast<std::size_t>(next)]->setFocus(Qt::TabFocusReason);
    // Stops the key here, so the button does not act on it a second time.
    return true;
}

// Places the buttons column by column from the current size, font and column count. It runs after
// a change to any of these or to the items.
void TRadioGroup::arrangeButtons()
{
    const int count = static_cast<int>(m_buttons.size());
    if (count == 0)
        return;
    // Rounded up, so that every item finds a place: five items in two columns give three rows,
    // filled as three and two.
    const int perColumn = (count + m_columns - 1) / m_columns;
    const int textHeight = QFontMetrics(font()).height();
    const int columnWidth = std::max(0, (width() - 10) / m_columns);
    // Rows share the space below the caption; what does not divide evenly goes half above.
    const int rowsArea = std::max(0, height() - textHeight - 5);
    const int rowHeight = rowsArea / perColumn;
    // With a height of 101, a text height of 16 and three rows, the area is 80, each row is 26
    // high, and half of the 2 left over moves the first row from 17 to 18.
    const int topMargin = textHeight + 1 + (rowsArea % perColumn) / 2;
    for (int i = 0; i < count; ++i) {
        // The quotient is the column and the remainder the row: with three per column, item 4
        // stands in column 1, row 1.
        m_buttons[static_cast<std::size_t>(i)]->setGeometry(8 + (i / perColumn) * columnWidth,
                                                            topMargin + (i % perColumn) * rowHeight,
                                                            columnWidth, rowHeight);
    }
}

// Makes the buttons match m_itemIndex, which alone holds the selection; the check marks are only
// its display.
void TRadioGroup::updateButtons()
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const int index = static_cast<int>(i);
        // Also undoes Qt's own toggle: with auto-exclusivity off, a click on the selected button
        // unchecks it, and this checks it again.
        m_buttons[i]->setChecked(index == m_itemIndex);
        // One tab stop for the group: the selected button, else the first.
        const bool stop = index == std::max(m_itemIndex, 0);
        // Buttons other than the tab stop still take focus from a mouse click.
        m_buttons[i]->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TRadioGroup::buttonClicked(int index)
{
    // Done before the handler runs, so the handler already reads the new index. A click on the
    // item already selected runs OnClick as well.
    SetItemIndex(index);
    if (OnClick)
        dispatch([this] { OnClick(nullptr); });
}

// --- TBitBtn -----------------------------------------------------------------------------

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent), TControl(static_cast<QWidget&>(*this))
{
    // A push button outside a Qt dialog is no auto-default; the form handles Enter and Esc.
    setAutoDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] {
        // Outside a TForm there is no result to set and only the handler runs. A button still at
        // mrNone writes that value to the form.
        if (TForm* form = parentForm(this))
            form->SetModalResult(m_modalResult);
        if (OnClick)
            dispatch([this] { OnClick(nullptr); });
    });
}

std::string TBitBtn::Caption() const { return fromQt(text()); }
void TBitBtn::SetCaption(const std::string& caption) { setText(toQt(caption)); }

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    // The custom kind changes nothing more: a glyph, result or role set earlier stays.
    if (kind == TBitBtnKind::bkCustom)
        return;
    const bool ok = kind == TBitBtnKind::bkOK;
    const int size = ScaleDesign(18);
    const qreal ratio = devicePixelRatioF();
    // The glyph is drawn in device pixels and then tagged with the ratio, so it stays sharp on a
    // scaled display: a size of 18 at ratio 1.5 is drawn with 27 pixels and still takes up 18.
    const int pixels = std::max(1, qRound(size * ratio));
    QPixmap glyph = QPixmap::fromImage(ok ? CheckMarkGlyph(pixels) : CrossGlyph(pixels));
    glyph.setDevicePixelRatio(ratio);
    setIcon(QIcon(glyph));
    setIconSize(QSize(size, size));
    m_modalResult = ok ? mrOk : mrCancel;
    // Each kind sets both roles, so changing from OK to Cancel also takes the default role away.
    setDefault(ok);
    m_cancel = !ok;
}

// Goes through Qt's click(), so it takes the same path as a mouse click, modal result first, and
// does nothing while the button is disabled.
void TBitBtn::Click() { click(); }

QImage CheckMarkGlyph(int size)
{
    QImage image = glyphCanvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The stroke grows with the glyph but never gets thinner than 1.5 pixels, so a small mark
    // stays readable.
    QPen pen(QColor(0, 128, 0), std::max<qreal>(1.5, s * 0.16), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath tick;
    // Points are fractions of the size, with y growing downwards: at 20 pixels the tick runs from
    // (3, 11) down to (8, 16) and up to (17, 4).
    tick.moveTo(s * 0.15, s * 0.55);
    tick.lineTo(s * 0.40, s * 0.80);
    tick.lineTo(s * 0.85, s * 0.20);
    painter.drawPath(tick);
    return image;
}

QImage CrossGlyph(int size)
{
    QImage image = glyphCanvas(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(
        QPen(QColor(192, 0, 0), std::max<qreal>(1.5, s * 0.15), Qt::SolidLine, Qt::RoundCap));
    // The ends stay 22% inside the edges, which leaves room for the round caps: at 50 pixels the
    // strokes run between 11 and 39.
    painter.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
    painter.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
    return image;
}

// --- TLabel ------------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent), TControl(static_cast<QWidget&>(*this))
{
    // Without this Qt guesses the format, and a caption that looks like markup would be rendered
    // as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

TLabel::~TLabel() = default;

void TLabel::SetFontColor(TColor color)
{
    m_fontColor = color;
    // Works on a copy of the palette and changes only the text colour, so the other colours stay
    // as they are.
    QPalette colours = palette();
    if (color < 0) {
        // A system colour: the desktop's own text colour.
        colours.setColor(QPalette::WindowText,
                         QApplication::palette(this).color(QPalette::WindowText));
    } else {
        colours.setColor(QPalette::WindowText, QColor::fromRgb(ColorToRGB(color)));
    }
    setPalette(colours);
}

void TLabel::SetCursor(TCursor cursor)
{
    m_cursor = cursor;
    // Goes through the screen's table, not straight to the widget, so the label follows when the
    // number is registered again.
    if (Screen)
        Screen->showCursor(this, cursor);
}

// Calls the handler directly; the mouse events below wrap this call in dispatch, and so cover what
// a derived label adds.
void TLabel::Click()
{
    if (OnClick)
        OnClick(nullptr);
}

void TLabel::MouseDown(TMouseButton button, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(nullptr, button, x, y);
}

void TLabel::MouseUp(TMouseButton button, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(nullptr, button, x, y);
}

namespace {

// Empty for buttons with no counterpart; the mouse events then leave the event to QLabel.
std::optional<TMouseButton> mouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return TMouseButton::mbLeft;
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return std::nullopt;
    }
}

} // namespace

void TLabel::mousePressEvent(QMouseEvent* event)
{
    const auto button = mouseButton(event->button());
    if (!button) {
        QLabel::mousePressEvent(event);
        return;
    }
    // An ignored press would pass on to the parent widget, and the label would not get the release
    // that completes the click.
    event->accept();
    if (*button == TMouseButton::mbLeft)
        m_clickPending = true;
    const QPoint at = event->position().toPoint();
    dispatch([&] { MouseDown(*button, at.x(), at.y()); });
}

// Qt sends this in place of the second press. Clearing the pending click makes the release after
// it run MouseUp alone, so a double click gives MouseDown, Click, MouseUp, MouseDown, MouseUp.
void TLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    const auto button = mouseButton(event->button());
    if (!button) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (*button == TMouseButton::mbLeft)
        m_clickPending = false;
    const QPoint at = event->position().toPoint();
    dispatch([&] { MouseDown(*button, at.x(), at.y()); });
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const auto button = mouseButton(event->button());
    if (!button) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Qt keeps sending the mouse to the widget that was pressed, so this point can lie outside the
    // label.
    const QPoint at = event->position().toPoint();
    if (*button == TMouseButton::mbLeft && m_clickPending) {
        // Cleared whether or not the release hits the label, so each press leads to one click at
        // most.
        m_clickPending = false;
        // Released off the label: no click.
        if (rect().contains(at))
            dispatch([this] { Click(); });
    }
    // Runs after Click, and also when the button was released off the label.
    dispatch([&] { MouseUp(*button, at.x(), at.y()); });
}

void TLabel::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu) {
        QLabel::contextMenuEvent(event);
        return;
    }
    event->accept();
    // Global coordinates, as Popup expects a screen position. The call returns only once the menu
    // has closed.
    m_popupMenu->Popup(event->globalPos().x(), event->globalPos().y());
}

void TLabel::SetCaption(const std::string& caption)
{
    m_caption = caption;
    refresh();
}

void TLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    refresh();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == TAlignment::taRightJustify)
        horizontal = Qt::AlignRight;
    else if (alignment == TAlignment::taCenter)
        horizontal = Qt::AlignHCenter;
    // Qt's setAlignment replaces both directions, so the top alignment from the constructor has to
    // be given again.
    setAlignment(horizontal | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool wrap)
{
    setWordWrap(wrap);
    refresh();
}

void TLabel::SetFocusControl(QWidget* control)
{
    // The label keeps the pointer without owning it and reads it at each refresh, so the control
    // has to live as long as the label may be refreshed.
    m_focusControl = control;
    refresh();
}

// Recomputes the shown text and, with AutoSize, the size from the stored caption, focus control
// and wrapping. The text is set before the size, because the size hints are measured from it.
void TLabel::refresh()
{
    // Qt draws the access letter only for a label with a buddy.
    setBuddy(m_focusControl);
    // Without a buddy Qt would show the marks as plain characters, so they are removed: "&Name" is
    // then shown as "Name", while with a focus control it keeps its mark and the N becomes the
    // access letter.
    setText(toQt(m_focusControl ? m_caption : withoutAccessMarks(m_caption)));
    if (!m_autoSize)
        return;
    // Wrapped text has no single natural width, so the label keeps the width it was given and only
    // its height follows the text.
    if (wordWrap())
        resize(width(), heightForWidth(width()));
    else
        resize(sizeHint());
}

} // namespace platform
