#pragma once

#include <QStyledItemDelegate>

// Draws the edit (pencil) and delete (red bin) buttons of a row and reports which one was pressed.
class ActionsDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QRect editRect(const QRect& cell);
    static QRect deleteRect(const QRect& cell);

  signals:
    void editRequested(int row);
    void deleteRequested(int row);
};
