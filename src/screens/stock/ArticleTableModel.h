#pragma once

#include "store/StockList.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

// The rows of an article list. It serves the rows of a StockList, all of them or, while a search
// is typed, through a vector of shown positions, so that a search never copies or re-reads a line.
// A write's change comes in as single rows inserted, removed or changed.
class ArticleTableModel final : public QAbstractTableModel, private StockList::Listener {
    Q_OBJECT
  public:
    enum Column { Status, Id, Label, Quantity, Price, Date, Amount, Actions };

    explicit ArticleTableModel(std::int64_t typeCode, QObject* parent = nullptr);
    ~ArticleTableModel() override;

    // Shows the rows of `list`, kept in step with it.
    void setList(std::shared_ptr<StockList> list);
    const std::shared_ptr<StockList>& list() const { return m_list; }
    // Keeps the lines whose label contains `label` (case-insensitive) and whose date
    // ("yyyy-MM-dd") contains `date`.
    void applyFilters(const QString& label, const QString& date);

    const Article& lineAt(int row) const;
    Column columnKind(int column) const { return m_columns.at(static_cast<size_t>(column)); }
    // Σ quantite × prix over every loaded line, searches aside.
    double totalValue() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // The list was loaded, failed, started loading again, or took a write's change.
    void listChanged();

  private:
    QString cellText(const Article& line, Column column) const;
    bool filtering() const { return !m_showAll; }
    bool matches(int listRow) const;
    void refilter();

    void listAboutToReset() override;
    void listReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowChanged(int row) override;
    void listUpdated() override;

    std::int64_t m_typeCode;
    std::vector<Column> m_columns;
    std::shared_ptr<StockList> m_list;
    QString m_labelSearch;
    QString m_dateSearch;
    bool m_showAll = true;
    std::vector<int> m_shown; // rows of the list, in order
};
