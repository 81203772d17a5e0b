#pragma once

#include <QHeaderView>

// The column titles of a list: a title wider than its column ends with "…" (the style sheet's
// header would clip it instead, at the left for a number's title on the right).
class ListHeader final : public QHeaderView {
    Q_OBJECT
  public:
    explicit ListHeader(QWidget* parent = nullptr);

  protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};
