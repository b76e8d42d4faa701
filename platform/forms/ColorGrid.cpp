/*
 * Draws a 16-cell colour picker and turns mouse presses and drags into a foreground and a
 * background index. No cell rectangles are stored: painting, hit testing and repaint requests all
 * work them out from the current size and ordering. The setters and the mouse handlers meet in
 * setRole, which changes one index and asks for a repaint of the cells concerned; paintEvent then
 * redraws the cells that the dirty region touches.
 */
#include "ColorGrid.h"

#include "Graphics.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace platform {

namespace {

// Each channel flipped to the far end: dark components give 255, light ones 0.
QColor markerColor(const QColor& cell)
{
    // A cell of (128, 0, 0) gets the marker colour (0, 255, 255), since 128 already counts as
    // light.
    const auto flip = [](int component) { return component < 128 ? 255 : 0; };
    return QColor(flip(cell.red()), flip(cell.green()), flip(cell.blue()));
}

bool inRange(int index) { return index >= 0 && index < TColorGrid::kCellCount; }

} // namespace

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent), TControl(static_cast<QWidget&>(*this))
{
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the widget before a paint event, so the cells have to cover it; SetBounds
    // trims the size to leave no strip over.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TColor TColorGrid::CellColor(int index)
{
    return inRange(index) ? kStandardColors[static_cast<std::size_t>(index)] : 0;
}

int TColorGrid::Columns() const
{
    switch (m_ordering) {
    case TGridOrdering::go16x1: return 16;
    case TGridOrdering::go8x2: return 8;
    case TGridOrdering::go4x4: return 4;
    case TGridOrdering::go2x8: return 2;
    case TGridOrdering::go1x16: return 1;
    }
    // Reached only by a value outside the enumeration; a non-zero count keeps the divisions by
    // Columns() valid.
    return 4;
}

int TColorGrid::Rows() const { return kCellCount / Columns(); }

void TColorGrid::SetBounds(int left, int top, int width, int height)
{
    // At go4x4 a width of 103 gives cells of 25 and a trimmed width of 100.
    const int cellWidth = std::max(0, width) / Columns();
    const int cellHeight = std::max(0, height) / Rows();
    TControl::SetBounds(left, top, cellWidth * Columns(), cellHeight * Rows());
}

void TColorGrid::SetGridOrdering(TGridOrdering ordering)
{
    // Set first, because SetBounds trims by the new column and row counts.
    m_ordering = ordering;
    SetBounds(x(), y(), width(), height());
    // The cells move even where the size stays the same.
    update();
}

void TColorGrid::SetForegroundIndex(int index) { setRole(Role::Foreground, index); }
void TColorGrid::SetBackgroundIndex(int index) { setRole(Role::Background, index); }

QRect TColorGrid::CellRect(int index) const
{
    if (!inRange(index))
        return {};
    const int cellWidth = width() / Columns();
    const int cellHeight = height() / Rows();
    // Cells run row by row: at go4x4 with 25-pixel cells, index 6 is column 2, row 1, at (50, 25).
    return {(index % Columns()) * cellWidth, (index / Columns()) * cellHeight, cellWidth,
            cellHeight};
}

int TColorGrid::CellAt(QPoint point) const
{
    const int cellWidth = std::max(1, width() / Columns());
    const int cellHeight = std::max(1, height() / Rows());
    // A drag that leaves the picker goes on along its edge cells.
    const int px = std::clamp(point.x(), 0, std::max(0, width() - 1));
    const int py = std::clamp(point.y(), 0, std::max(0, height() - 1));
    // Catches pixels past the last whole cell: at width 103 and four columns, 102 / 25 gives 4,
    // cut to 3.
    const int column = std::min(px / cellWidth, Columns() - 1);
    const int row = std::min(py / cellHeight, Rows() - 1);
    return row * Columns() + column;
}

void TColorGrid::setRole(Role role, int index)
{
    // Role::None would land on the background, so callers pass a real role.
    int& held = role == Role::Foreground ? m_foreground : m_background;
    if (held == index)
        return;
    // Only the cell left and the cell taken change.
    update(CellRect(held));
    held = index;
    update(CellRect(index));
}

void TColorGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (int i = 0; i < kCellCount; ++i) {
        if (event->region().intersects(CellRect(i)))
            paintCell(painter, i);
    }
}

void TColorGrid::paintCell(QPainter& painter, int index) const
{
    const QRect cell = CellRect(index);
    if (cell.width() < 1 || cell.height() < 1)
        return;
    painter.save();
    // Keeps marker text wider than the cell off its neighbours, which may not be repainted in this
    // pass.
    painter.setClipRect(cell);
    const QPalette& colors = palette();
    painter.fillRect(cell, colors.color(QPalette::Button));
    // Two sunken rings inside the face-coloured one: shadow above and left, highlight below
    // and right.
    const int x0 = cell.left();
    const int y0 = cell.top();
    const int x1 = cell.right();
    const int y1 = cell.bottom();
    const QColor shadow = colors.color(QPalette::Dark);
    const QColor highlight = colors.color(QPalette::Light);
    for (int inset = 1; inset <= 2; ++inset) {
        const int l = x0 + inset;
        const int t = y0 + inset;
        const int r = x1 - inset;
        const int b = y1 - inset;
        if (l > r || t > b)
            break;
        // The shadow stops one pixel short, leaving the top-right and bottom-left corners to the
        // highlight.
        painter.fillRect(QRect(QPoint(l, t), QPoint(r - 1, t)), shadow);
        painter.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), shadow);
        painter.fillRect(QRect(QPoint(r, t), QPoint(r, b)), highlight);
        painter.fillRect(QRect(QPoint(l, b), QPoint(r, b)), highlight);
    }
    const QColor color = QColor::fromRgb(ColorToRGB(CellColor(index)));
    // A 25-pixel side leaves 19 pixels of colour, one of 6 or less none.
    const QRect inside = cell.adjusted(3, 3, -3, -3);
    if (inside.isValid())
        painter.fillRect(inside, color);

    const bool foreground = index == m_foreground;
    const bool background = index == m_background;
    if (foreground || background) {
        const char* text = foreground && background ? "FB" : foreground ? "FG" : "BG";
        // Sharp single-colour text, as the rest of the cell is.
        QFont markerFont = font();
        markerFont.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(markerFont);
        painter.setPen(markerColor(color));
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, QString::fromLatin1(text));
    }
    painter.restore();
}

void TColorGrid::mousePressEvent(QMouseEvent* event)
{
    // A second button pressed during a drag is ignored; the first keeps its role until released.
    if (m_dragRole != Role::None)
        return;
    m_dragButton = event->button();
    m_dragRole = m_dragButton == Qt::LeftButton ? Role::Foreground : Role::Background;
    setRole(m_dragRole, CellAt(event->position().toPoint()));
}

void TColorGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Moves can still arrive with no role, when the first button is up and a second is still held.
    if (m_dragRole != Role::None)
        setRole(m_dragRole, CellAt(event->position().toPoint()));
}

void TColorGrid::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == m_dragButton) {
        m_dragRole = Role::None;
        m_dragButton = Qt::NoButton;
    }
}

} // namespace platform
