#pragma once
// TColorGrid: the 16-colour picker. Cells show the standard 16 colours; the foreground and
// background roles each hold an index, marked "FG", "BG" or "FB" (both) on their cell. The
// left button picks the foreground, any other button the background; dragging sweeps the
// role along. Operated with the mouse only: no tab stop, and a click does not focus it.

#include "Graphics.h"
#include "StdCtrls.h"
#include "platform/base/Types.h"

#include <QWidget>

#include <array>

namespace platform {

enum class TGridOrdering { go16x1, go8x2, go4x4, go2x8, go1x16 };

class TColorGrid final : public QWidget, public TControl {
public:
    static constexpr int kCellCount = static_cast<int>(kStandardColors.size());

    explicit TColorGrid(QWidget* parent);

    // The colour of palette index 0..15, $00BBGGRR.
    static TColor CellColor(int index);

    // The size is trimmed down to a whole number of cells.
    void SetBounds(int left, int top, int width, int height) override;
    TGridOrdering GridOrdering() const { return m_ordering; }
    void SetGridOrdering(TGridOrdering ordering);
    int Columns() const;
    int Rows() const;

    // Any index is kept as given; one outside 0..15 marks no cell.
    int ForegroundIndex() const { return m_foreground; }
    void SetForegroundIndex(int index);
    int BackgroundIndex() const { return m_background; }
    void SetBackgroundIndex(int index);

    // The cell's rectangle (empty for an index outside 0..15), and the cell under a point,
    // the point first clamped to the picker.
    QRect CellRect(int index) const;
    int CellAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Role { None, Foreground, Background };

    void setRole(Role role, int index);
    void paintCell(QPainter& painter, int index) const;

    TGridOrdering m_ordering = TGridOrdering::go4x4;
    int m_foreground = 0;
    int m_background = 15;
    Role m_dragRole = Role::None;
    Qt::MouseButton m_dragButton = Qt::NoButton;
};

} // namespace platform
