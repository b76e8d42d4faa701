#pragma once
// The layout engine of the forms library: children placed along their parent's sides by
// TAlign, inside the parent's client area.

#include <QRect>

class QWidget;

namespace platform {

// Where a control sits in its parent's client area; alClient takes what the others leave.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A child control that its parent places by TAlign.
class TAlignedControl {
public:
    virtual ~TAlignedControl() = default;
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);

    // Takes the rectangle its parent gives it (parent coordinates).
    virtual void placeAt(const QRect& rect) = 0;
    virtual QWidget* alignedWidget() = 0;

private:
    TAlign m_align = TAlign::alNone;
};

// A parent whose aligned children go inside less than its whole area (a panel: inside its
// bevels and border).
class IClientArea {
public:
    virtual QRect ClientRect() const = 0;

protected:
    ~IClientArea() = default;
};

// Places the aligned children of parent within clientRect: top, bottom, left, right, then
// client, in creation order within each kind.
void AlignControls(QWidget* parent, const QRect& clientRect);
// The rectangle a parent gives its aligned children: its client area, or all of it.
QRect AlignRect(QWidget* parent);

} // namespace platform
