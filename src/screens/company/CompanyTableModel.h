#pragma once

#include "store/CompanyStock.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// The table of "Toute l'entreprise": a label per row; its stock in each shop, one column per shop;
// the stock of every shop together and its value. The rows shown are those whose label contains
// the search (letter case aside), in the order of the column sorted on, or as they came in.
class CompanyTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit CompanyTableModel(QStringList shopNames, QObject* parent = nullptr);

    // Columns: the label, then each shop, then these two.
    int labelColumn() const { return 0; }
    int shopColumn(std::size_t shop) const { return 1 + static_cast<int>(shop); }
    int totalColumn() const { return 1 + static_cast<int>(m_shopNames.size()); }
    int valueColumn() const { return totalColumn() + 1; }
    // The shop of column `column`, or -1 for the other columns.
    int shopOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The label rows of shop `shop`, read: its column fills and new labels come in.
    void addShop(std::size_t shop, const std::vector<Article>& labelRows);
    void setSearch(const QString& text);
    const QString& search() const { return m_search; }

    const CompanyStock::Row& rowAt(int row) const;
    // A cell as the screen and the printed report show it, and as a CSV file holds it.
    QString shownText(int row, int column) const;
    QString csvCell(int row, int column) const;
    // "12 articles · Valeur 1,234.5": the rows shown, and the value of their stock.
    QString shownTotalsText() const;
    double shownValue() const;

  private:
    bool matches(const CompanyStock::Row& row) const;
    bool before(std::size_t a, std::size_t b) const;
    void reshow();

    QStringList m_shopNames;
    CompanyStock m_stock;
    std::vector<std::size_t> m_shown; // positions into the rows, in the order shown
    QString m_search;                 // lower case
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
