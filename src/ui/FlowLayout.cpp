/*
 * Places items left to right in rows, starts a new row when the next item does not fit, and
 * centres each row. arrange() both places and measures: it returns the height used, and moves the
 * items only when `apply` is true. The layout owns its items until takeAt() hands one out.
 */
#include "ui/FlowLayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt(0) gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    int y = rect.y();
    int index = 0;
    while (index < m_items.size()) {
        // Fill one row, then centre it.
        int rowWidth = 0, rowHeight = 0, end = index;
        while (end < m_items.size()) {
            const QSize hint = m_items[end]->sizeHint();
            const int needed = rowWidth == 0 ? hint.width() : rowWidth + m_spacing + hint.width();
            // A row always takes its first item, even one wider than the row; otherwise `end`
            // would stay at `index` and the outer loop would never finish. With width 300, spacing
            // 10 and items of 120, the row grows to 120, then 250; 380 is too wide, so two items
            // fit and start 25 in.
            if (end > index && needed > rect.width())
                break;
            rowWidth = needed;
            rowHeight = qMax(rowHeight, hint.height());
            ++end;
        }
        if (apply) {
            int x = rect.x() + qMax(0, (rect.width() - rowWidth) / 2);
            for (int i = index; i < end; ++i) {
                const QSize hint = m_items[i]->sizeHint();
                m_items[i]->setGeometry(QRect(QPoint(x, y), hint));
                x += hint.width() + m_spacing;
            }
        }
        y += rowHeight + m_spacing;
        index = end;
    }
    // Takes off the spacing added after the last row; with no items the result is 0, not negative.
    return qMax(0, y - rect.y() - m_spacing);
}
