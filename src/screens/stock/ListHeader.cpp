#include "screens/stock/ListHeader.h"

#include <QStyle>
#include <QStyleOptionHeader>

ListHeader::ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void ListHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The room the style leaves the text: the section less its margins and, on the sorted
    // column, the arrow.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
    int room = sectionSize(logicalIndex) - 4 * margin;
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
        room -= style()->pixelMetric(QStyle::PM_HeaderMarkSize, option, this) + margin;
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, std::max(0, room));
}
