#pragma once

#include <QWidget>

class ArticleListView;

// The labels whose stock has fallen to their minimum or below, on a page of its own.
class CriticalStockScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit CriticalStockScreen(QWidget* parent = nullptr);
    ArticleListView* listView() const { return m_list; }

  private:
    ArticleListView* m_list;
};
