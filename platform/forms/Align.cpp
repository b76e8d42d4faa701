/*
 * Lays out a parent's children by cutting strips from a shrinking rectangle. Each aligned child
 * takes its strip from what the earlier ones left, so top and bottom children get the corners
 * before left and right ones. Changing a child's alignment lays out all of its parent's aligned
 * children again.
 */
#include "Align.h"

#include <QWidget>

namespace platform {

void TAlignedControl::SetAlign(TAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    if (QWidget* parent = alignedWidget()->parentWidget())
        AlignControls(parent, AlignRect(parent));
}

QRect AlignRect(QWidget* parent)
{
    if (const auto* area = dynamic_cast<const IClientArea*>(parent))
        return area->ClientRect();
    return parent->rect();
}

void AlignControls(QWidget* parent, const QRect& clientRect)
{
    QRect rest = clientRect;
    for (TAlign kind :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (QObject* child : parent->children()) {
            auto* control = dynamic_cast<TAlignedControl*>(child);
            if (!control || control->Align() != kind)
                continue;
            const QSize size = control->alignedWidget()->size();
            QRect r = rest;
            switch (kind) {
            case TAlign::alTop:
                r.setHeight(size.height());
                // QRect::bottom() is the last row inside, hence the + 1: with rest at rows 0 to 99
                // and a height of 20, r covers 0 to 19 and rest starts at 20.
                rest.setTop(r.bottom() + 1);
                break;
            case TAlign::alBottom:
                r.setTop(rest.bottom() + 1 - size.height());
                rest.setBottom(r.top() - 1);
                break;
            case TAlign::alLeft:
                r.setWidth(size.width());
                rest.setLeft(r.right() + 1);
                break;
            case TAlign::alRight:
                r.setLeft(rest.right() + 1 - size.width());
                rest.setRight(r.left() - 1);
                break;
            // An alClient child gets all of rest and does not shrink it, so several of them
            // receive the same rectangle.
            default: break;
            }
            control->placeAt(r);
        }
    }
}

} // namespace platform
