#pragma once

#include "screens/stock/ListFilter.h"
#include "screens/stock/StockColumn.h"
#include "store/StockList.h"
#include "store/SyncState.h"

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <memory>
#include <vector>

// The rows of an article list. It serves the rows of a StockList: all of them in the list's own
// order, or, while a search is typed or a column sorts them, through a vector of shown positions,
// so that a search or a sort never copies or re-reads a line. A write's change comes in as single
// rows inserted, removed or changed, each put where the searches and the sort want it. A long list
// is sorted off the user-interface thread, then swapped in.
class ListSorter;

class ArticleTableModel final : public QAbstractTableModel, private StockList::Listener {
    Q_OBJECT
  public:
    using Column = StockColumn;
    using enum StockColumn;
    // Lists longer than this are sorted on a pool thread.
    static constexpr int kSortOffThreadRows = 20'000;
    // Their sort keys are read this many rows per turn of the event loop.
    static constexpr int kSortSliceRows = 100'000;
    // A date search of a range: "2024-05-17 → 2024-05-20" (both days included).
    static constexpr const char* kDateRangeSeparator = ListFilter::kDateRangeSeparator;

    // `criticalOnly`: the critical page, which also shows each label's minimum and how many to order.
    explicit ArticleTableModel(std::int64_t typeCode, bool criticalOnly = false, QObject* parent = nullptr);
    ~ArticleTableModel() override;

    // Shows the rows of `list`, kept in step with it.
    void setList(std::shared_ptr<StockList> list);
    const std::shared_ptr<StockList>& list() const { return m_list; }
    // Keeps the lines whose label contains `label` (case-insensitive) and whose date
    // ("yyyy-MM-dd") contains `date`, or lies in its range ("yyyy-MM-dd → yyyy-MM-dd").
    void applyFilters(const QString& label, const QString& date);

    const Article& lineAt(int row) const;
    // The line being changed in the entry panel, drawn highlighted; none with nullopt.
    void setMarkedLine(std::optional<std::int64_t> id);
    std::optional<std::int64_t> markedLine() const { return m_markedLine; }
    // The lines saved on this till and not yet taken by the server: each shows a clock and the
    // tooltip "En attente du serveur" by its label (a label's row when one of its lines waits).
    void setWaitingLines(std::shared_ptr<const WaitingLines> lines);
    static QString waitingText();
    // How many of the shown lines a transfer wrote.
    std::size_t shownTransfers() const;
    // The other shop of a line a transfer wrote, or nothing (see StockList::transferOf).
    const QString* transferOf(const Article& line) const;
    bool isWaiting(const Article& line) const;
    // The row with the table's current cell, drawn highlighted whole; -1 for none.
    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    // The colours of a critical row, of the line being changed and of the current row.
    static QColor criticalColour();
    static QColor markedColour();
    static QColor currentRowColour();
    std::int64_t typeCode() const { return m_typeCode; }
    Column columnKind(int column) const { return m_columns.at(static_cast<size_t>(column)); }
    int columnOf(Column kind) const;
    // Σ quantite × prix over every loaded line, searches aside.
    double totalValue() const;
    // Σ of the amounts of the shown lines (a sale counts what it sold).
    double shownAmount() const;
    // The shown lines whose amount is out of range, left out of shownAmount.
    std::size_t shownUncountedRows() const;
    // The count and amount of the shown lines, as written under a list and in a report:
    // "12 lignes · Total 45,600", followed by the lines left out of it, if any.
    QString shownTotalsText() const;
    // " (2 lignes hors limites non comptées)"; empty for none.
    static QString uncountedText(std::size_t rows);
    // The sort asked for, and whether its rows are in (a long list is sorted off the window's thread).
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    bool isSorting() const { return m_sortColumn >= 0 && !m_sorted.has_value(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A column of -1 goes back to the list's own order; "Actions" does not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  signals:
    // The list was loaded, failed, started loading again, or took a write's change.
    void listChanged();
    // A sort asked for is in place.
    void sorted();

  private:
    std::shared_ptr<const WaitingLines> m_waiting;
    bool servesListDirectly() const { return !m_filtering && !m_sorted; }
    bool matches(int listRow) const { return m_filter.rowMatches(*m_list, listRow); }
    // Whether list row `a` comes before list row `b` in the shown order.
    bool before(int a, int b) const;
    // Where list row `listRow` goes in `rows` (in shown order).
    int placeOf(const std::vector<int>& rows, int listRow) const;
    // Takes a row out of, or puts one into, `rows`; `tell`: `rows` is the shown order.
    void removeAt(std::vector<int>& rows, int at, bool tell);
    void insertAt(std::vector<int>& rows, int at, int listRow, bool tell);
    void refilter();
    void requestSort();
    void gatherSortKeys(std::shared_ptr<ListSorter> sorter, std::uint64_t request, std::uint64_t change,
                        int from);
    void applySort(std::vector<int> order, std::uint64_t change);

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
    ListFilter m_filter;
    bool m_filtering = false; // the searches were applied to m_shown
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Every list row in the sorted order, once a sort is in place.
    std::optional<std::vector<int>> m_sorted;
    // The shown list rows, in shown order, while filtering or sorted.
    std::vector<int> m_shown;
    // Counts the list's changes, so that a sort made off-thread over older rows is not applied.
    std::uint64_t m_changes = 0;
    std::uint64_t m_sortRequest = 0;
    std::optional<std::int64_t> m_markedLine;
    int m_currentRow = -1;
};
