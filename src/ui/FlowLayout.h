/*
 * Holds its layout items in a list and answers Qt's layout queries from it. The height for a given
 * width comes from arrange, called with apply false on a rectangle of that width and no height.
 */
#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows that wrap, each row centred.
class FlowLayout final : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent, int spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    // value() gives nullptr for an index out of range, which is how Qt's loops over a layout's
    // items know where to stop.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    int m_spacing;
};
