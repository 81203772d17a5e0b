#pragma once

#include <QWidget>

#include <memory>

class ArticleListView;
class StockLines;

// The labels whose stock has fallen to their minimum or below, on a page of its own.
class CriticalStockScreen final : public QWidget {
    Q_OBJECT
  public:
    // `lines`: the owner of the shop's lines (the shop screen's), so that a write follows here too.
    explicit CriticalStockScreen(std::shared_ptr<StockLines> lines = nullptr, QWidget* parent = nullptr);
    ArticleListView* listView() const { return m_list; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    ArticleListView* m_list;
    bool m_shownOnce = false;
};
