/*
 * Paints two icon buttons in a cell and turns a left click on one into a signal carrying the row;
 * painting and hit testing share the same two rectangles, so what is drawn is what can be pressed.
 */
#include "screens/stock/ActionsDelegate.h"

#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>

// For a cell starting at x = 200, this covers 208 to 239 and the delete button 248 to 279.
QRect ActionsDelegate::editRect(const QRect& cell) {
    return QRect(cell.left() + 8, cell.center().y() - 16, 32, 32);
}

QRect ActionsDelegate::deleteRect(const QRect& cell) {
    return QRect(cell.left() + 48, cell.center().y() - 16, 32, 32);
}

void ActionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const {
    painter->save();
    painter->setFont(Theme::iconFontOfSize(22));
    painter->setPen(Theme::blueGrey);
    painter->drawText(editRect(option.rect), Qt::AlignCenter, Theme::glyph(Theme::Icon::edit));
    painter->setPen(Theme::red);
    painter->drawText(deleteRect(option.rect), Qt::AlignCenter, Theme::glyph(Theme::Icon::deleteBin));
    painter->restore();
}

bool ActionsDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    // Acts on release; false leaves the event unhandled, as does a click between the buttons.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    if (editRect(option.rect).contains(at)) {
        emit editRequested(index.row());
        return true;
    }
    if (deleteRect(option.rect).contains(at)) {
        emit deleteRequested(index.row());
        return true;
    }
    return false;
}
