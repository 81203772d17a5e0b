#include "screens/stock/ArticleTableModel.h"

#include "model/AmountFormat.h"
#include "screens/stock/LineStatus.h"
#include "screens/stock/ListSorter.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QFont>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace {
// Renumbers the stored list rows at or after `from`: {1, 4, 6} with from 4 and by 2 becomes {1, 6,
// 8}. With a negative `by`, the removed rows must already be out of the vector, or two entries
// could end up with the same number.
void shift(std::vector<int>& rows, int from, int by) {
    for (int& row : rows)
        if (row >= from)
            row += by;
}
} // namespace

ArticleTableModel::ArticleTableModel(std::int64_t typeCode, bool criticalOnly, QObject* parent)
    : QAbstractTableModel(parent), m_typeCode(typeCode) {
    // The critical list is tested first, so it gets its columns whatever the type code. A negative
    // code means a list of all kinds, which has no date and no buttons.
    if (criticalOnly)
        m_columns = {Status, Label, Quantity, Minimum, ToOrder, Price, Amount};
    else if (typeCode < 0)
        m_columns = {Status, Label, Quantity, Price, Amount};
    else if (typeCode == EntryLine) // an inventory line carries its label's minimum
        m_columns = {Id, Label, Quantity, Minimum, Price, Date, Actions};
    else
        m_columns = {Id, Label, Quantity, Price, Date, Actions};
}

// The list is shared and may outlive the model; left registered, it would call a destroyed
// listener.
ArticleTableModel::~ArticleTableModel() {
    if (m_list)
        m_list->removeListener(this);
}

// Gives -1 when this list does not have the column, so a caller must test the result before making
// an index from it.
int ArticleTableModel::columnOf(Column kind) const {
    const auto it = std::find(m_columns.begin(), m_columns.end(), kind);
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

// A null list is accepted and leaves an empty table. The change count goes up so that an order
// computed for the former list is not applied to this one, and m_sorted is dropped before the
// refilter because its numbers point into the former list. A chosen sort column survives: the rows
// show in list order until the new sort is applied.
void ArticleTableModel::setList(std::shared_ptr<StockList> list) {
    beginResetModel();
    if (m_list)
        m_list->removeListener(this);
    m_list = std::move(list);
    if (m_list)
        m_list->addListener(this);
    ++m_changes;
    m_sorted.reset();
    refilter();
    endResetModel();
    if (m_sortColumn >= 0)
        requestSort();
    emit listChanged();
}

double ArticleTableModel::totalValue() const {
    return m_list ? m_list->totalValue() : 0.0;
}

// Takes the cheapest source that is exact: the list's own total without a search, the sums per
// label for a label search, else a walk over the shown rows. In a list of sales the sign of the
// list's sums is turned, so -1500 is given as 1500.
double ArticleTableModel::shownAmount() const {
    if (!m_list)
        return 0.0;
    const bool sale = m_typeCode == SaleLine;
    if (!m_filtering)
        return sale ? -m_list->totalValue() : m_list->totalValue();
    // A label search alone: the sums of the matching labels, not every line.
    const std::vector<char>& labelMatches = m_filter.labelMatches();
    // Both vectors are indexed by label position, so they can be paired only when their sizes
    // agree. A date search cuts across labels, and a list with uncounted rows also goes through
    // the row by row sum.
    if (!m_filter.searchesDate() && labelMatches.size() == m_list->labelAmounts().size() &&
        m_list->uncountedRows() == 0) {
        double total = 0.0;
        for (size_t i = 0; i < labelMatches.size(); ++i)
            if (labelMatches[i])
                total += m_list->labelAmounts()[i];
        return sale ? -total : total;
    }
    double total = 0.0;
    for (int row = 0, count = rowCount(); row < count; ++row) {
        const Article& line = lineAt(row);
        total += countedAmount(shownQuantity(line.quantite, sale), line.prix);
    }
    return total;
}

// Counts the shown rows for which lineAmount gives no value. The list's own count answers first,
// so the rows are walked only when a search hides some of them and there is something to find.
std::size_t ArticleTableModel::shownUncountedRows() const {
    if (!m_list || m_list->uncountedRows() == 0)
        return 0;
    if (!m_filtering)
        return m_list->uncountedRows();
    std::size_t uncounted = 0;
    for (int row = 0, count = rowCount(); row < count; ++row)
        if (!lineAmount(lineAt(row).quantite, lineAt(row).prix))
            ++uncounted;
    return uncounted;
}

// Empty for zero, so that it can be appended without a test; it starts with a space for the same
// reason. One row gives " (1 ligne hors limites non comptée)".
QString ArticleTableModel::uncountedText(std::size_t rows) {
    if (rows == 0)
        return {};
    return tr(" (%1 %2 hors limites non %3)")
        .arg(rows)
        .arg(takesPlural(static_cast<long long>(rows)) ? tr("lignes") : tr("ligne"),
             takesPlural(static_cast<long long>(rows)) ? tr("comptées") : tr("comptée"));
}

QString ArticleTableModel::shownTotalsText() const {
    const int count = rowCount();
    QString text = tr("%1 %2 · Total %3")
                       .arg(formatAmount(count), takesPlural(count) ? tr("lignes") : tr("ligne"),
                            formatAmount(shownAmount())) +
                   uncountedText(shownUncountedRows());
    // Transfers add nothing to the total (no money moves): the count says how many are in it.
    if (const std::size_t transfers = shownTransfers(); transfers > 0)
        text += tr(" · dont %1 %2")
                    .arg(formatAmount(static_cast<double>(transfers)),
                         takesPlural(static_cast<long long>(transfers)) ? tr("transferts") : tr("transfert"));
    return text;
}

// Walks the list's transfers rather than its rows, so the cost follows the number of transfers. An
// id with no row in this list is passed over. rowOfId gives a list row, which is what matches()
// takes, not a position in the table.
std::size_t ArticleTableModel::shownTransfers() const {
    if (!m_list || m_typeCode < 0 || !m_list->hasTransfers())
        return 0;
    std::size_t shown = 0;
    for (auto it = m_list->transfers().constBegin(); it != m_list->transfers().constEnd(); ++it) {
        const std::optional<int> row = m_list->rowOfId(it.key());
        if (row && m_list->transferOf(m_list->at(*row)) && (!m_filtering || matches(*row)))
            ++shown;
    }
    return shown;
}

// The order that every binary search in a sorted model relies on. Equal rows fall back to their
// list number in both directions: rows 3 and 7 with the same price stay 3 then 7 when descending
// too. No two rows therefore tie, and each has exactly one place.
bool ArticleTableModel::before(int a, int b) const {
    if (!m_sorted)
        return a < b;
    const int order = ListSorter::compare(*m_list, a, b, columnKind(m_sortColumn), m_typeCode);
    if (order != 0)
        return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
    return a < b;
}

// Rebuilds m_shown from the searches and the current m_sorted, which must be up to date or empty
// beforehand. It sends no signal, so callers wrap it in a reset or a layout change.
void ArticleTableModel::refilter() {
    m_shown.clear();
    m_filtering = m_filter.isActive();
    if (!m_filtering || !m_list) {
        m_shown.shrink_to_fit();
        return;
    }
    const int count = m_list->rowCount();
    m_filter.testLabels(*m_list); // each distinct label once
    // Every row is written and the kept ones counted, without a branch on the match: a search
    // keeps about every other row, a branch the processor could not guess. A search keeps the sort:
    // the sorted rows are walked in their order.
    m_shown.resize(static_cast<size_t>(count));
    // With rows 0, 1, 2 and matches 1, 0, 1: row 0 is written at 0, row 1 at 1 without advancing
    // the count, then row 2 over it, leaving {0, 2}. The count never passes the loop index, so the
    // writes stay within the resized vector.
    int* const kept = m_shown.data();
    std::size_t keptCount = 0;
    if (!m_filter.searchesDate()) {
        const std::vector<char>& matches = m_filter.labelMatches();
        for (int i = 0; i < count; ++i) {
            const int row = m_sorted ? (*m_sorted)[static_cast<size_t>(i)] : i;
            kept[keptCount] = row;
            // The match is added as a number, so the entries of labelMatches have to be exactly 0
            // or 1.
            keptCount += static_cast<std::size_t>(matches[m_list->labelPosition(row)]);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const int row = m_sorted ? (*m_sorted)[static_cast<size_t>(i)] : i;
            kept[keptCount] = row;
            keptCount += m_filter.rowMatchesTested(*m_list, row) ? 1 : 0;
        }
    }
    m_shown.resize(keptCount); // the room stays: no regrowth while typing
}

// The list's rows are unchanged, so m_changes stays as it is and a sort still running remains
// valid: applySort refilters with the searches in force when it arrives.
void ArticleTableModel::applyFilters(const QString& label, const QString& date) {
    beginResetModel();
    m_filter.set(label, date);
    refilter();
    endResetModel();
}

void ArticleTableModel::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount() || (column >= 0 && columnKind(column) == Actions))
        return; // the buttons do not sort
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    // A negative column returns to the list's own order at once. For a real column, sorted() is
    // emitted later, by applySort.
    if (column < 0) {
        beginResetModel();
        m_sortColumn = -1;
        m_sorted.reset();
        refilter();
        endResetModel();
        emit sorted();
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    requestSort();
}

// Each request takes a new number, which makes the pending steps of an earlier one drop out.
// Without a list or a sort column it does nothing, so the list's callbacks can call it without
// testing.
void ArticleTableModel::requestSort() {
    if (!m_list || m_sortColumn < 0)
        return;
    auto sorter = std::make_shared<ListSorter>(*m_list, columnKind(m_sortColumn), m_typeCode,
                                               m_sortOrder == Qt::DescendingOrder);
    gatherSortKeys(std::move(sorter), ++m_sortRequest, m_changes, 0);
}

// Reads the list only on the model's thread; once the keys are in the sorter, ordering them no
// longer needs the list. It calls itself through a timer, with `from` as the next row to read.
void ArticleTableModel::gatherSortKeys(std::shared_ptr<ListSorter> sorter, std::uint64_t request,
                                       std::uint64_t change, int from) {
    if (request != m_sortRequest)
        return; // another sort was asked for
    // Tested before the list is touched: between two slices the rows may have changed, or the list
    // may have been replaced by null, in which case requestSort simply returns.
    if (change != m_changes) {
        requestSort(); // the rows changed meanwhile
        return;
    }
    // The keys of a long list are gathered a slice at a time: the window is never held up long.
    const int count = m_list->rowCount();
    // A short list is read in one pass. A long one is read by slices, the last one cut at the row
    // count.
    const int to = count < kSortOffThreadRows ? count : std::min(count, from + kSortSliceRows);
    for (int row = from; row < to; ++row)
        sorter->add(*m_list, row);
    if (count < kSortOffThreadRows) {
        applySort(sorter->order(), change);
        return;
    }
    if (to < count) {
        // A timer of 0 ms lets waiting events run before the next slice. With the model as its
        // context, it does not fire once the model is destroyed.
        QTimer::singleShot(
            0, this, [this, sorter, request, change, to] { gatherSortKeys(sorter, request, change, to); });
        return;
    }
    // Sorted on a pool thread; the window shows the list's own order meanwhile.
    QPointer<ArticleTableModel> self(this);
    // The pool thread touches only the sorter. The result is posted to the application object,
    // which exists apart from the model, and `self` is tested there, on the thread where the model
    // lives, so a list closed during the sort just drops the result.
    QThreadPool::globalInstance()->start([sorter, self, request, change] {
        std::vector<int> order = sorter->order();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, request, change, order = std::move(order)]() mutable {
                if (self && self->m_sortRequest == request)
                    self->applySort(std::move(order), change);
            },
            Qt::QueuedConnection);
    });
}

void ArticleTableModel::applySort(std::vector<int> order, std::uint64_t change) {
    if (change != m_changes) {
        requestSort(); // the rows changed while they were sorted
        return;
    }
    // The same rows in another order: a layout change, which the view takes without measuring its
    // rows again (a reset would, for a million rows). Rows keep their places on the screen.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The persistent indexes, such as the view's selection, hold positions in the table. The list
    // row under each one has to be noted before m_sorted changes, since afterwards the old
    // positions mean nothing.
    const QModelIndexList kept = persistentIndexList();
    std::vector<int> keptLines; // the list rows under the persistent indexes, found again after
    for (const QModelIndex& index : kept)
        keptLines.push_back(servesListDirectly()
                                ? index.row()
                                : (m_filtering ? m_shown : *m_sorted)[static_cast<size_t>(index.row())]);
    // The new order goes in first because refilter walks it to build m_shown.
    m_sorted = std::move(order);
    refilter();
    if (!kept.isEmpty()) {
        const std::vector<int>& shown = m_filtering ? m_shown : *m_sorted;
        // The inverse of the shown order, built once instead of searching for each index: shown
        // {4, 0, 2} gives position 0 for row 4, 1 for row 0, 2 for row 2, and -1 for the rest. A
        // row left at -1 gets an invalid index.
        std::vector<int> positionOf(static_cast<size_t>(m_list->rowCount()), -1);
        for (size_t at = 0; at < shown.size(); ++at)
            positionOf[static_cast<size_t>(shown[at])] = static_cast<int>(at);
        QModelIndexList moved;
        for (size_t i = 0; i < keptLines.size(); ++i) {
            const int at = positionOf[static_cast<size_t>(keptLines[i])];
            moved << (at >= 0 ? index(at, kept[static_cast<int>(i)].column()) : QModelIndex());
        }
        changePersistentIndexList(kept, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit sorted();
}

// Maps a table row to its line, with no bounds check: a list must be set and the row must lie
// below rowCount().
const Article& ArticleTableModel::lineAt(int row) const {
    if (servesListDirectly())
        return m_list->at(row);
    const std::vector<int>& shown = m_filtering ? m_shown : *m_sorted;
    return m_list->at(shown[static_cast<size_t>(row)]);
}

int ArticleTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_list)
        return 0;
    if (servesListDirectly())
        return m_list->rowCount();
    return static_cast<int>(m_filtering ? m_shown.size() : m_sorted->size());
}

// The list's changes, turned into the model's own rows.

int ArticleTableModel::placeOf(const std::vector<int>& rows, int listRow) const {
    // A binary search for the first row that does not come before listRow. `rows` must already be
    // in before() order: unsorted {2, 5, 9} with list row 6 gives 2.
    return static_cast<int>(
        std::lower_bound(rows.begin(), rows.end(), listRow, [this](int a, int b) { return before(a, b); }) -
        rows.begin());
}

// `tell` is set only when `rows` is the order the view sees. The other vector is changed silently,
// or the view would count the removal twice.
void ArticleTableModel::removeAt(std::vector<int>& rows, int at, bool tell) {
    if (tell)
        beginRemoveRows({}, at, at);
    rows.erase(rows.begin() + at);
    if (tell)
        endRemoveRows();
}

void ArticleTableModel::insertAt(std::vector<int>& rows, int at, int listRow, bool tell) {
    if (tell)
        beginInsertRows({}, at, at);
    rows.insert(rows.begin() + at, listRow);
    if (tell)
        endInsertRows();
}

// Opens the reset that listReset closes; the list replaces its rows between the two calls.
void ArticleTableModel::listAboutToReset() {
    beginResetModel();
}

void ArticleTableModel::listReset() {
    ++m_changes;
    m_sorted.reset(); // sorted again below: a search typed meanwhile applies to the new rows
    refilter();
    endResetModel();
    requestSort();
}

// Only when the list is served directly are its row numbers the table's. Otherwise the places are
// known once the new rows can be read, so rowsInserted sends both signals itself.
void ArticleTableModel::rowsAboutToBeInserted(int first, int last) {
    if (servesListDirectly())
        beginInsertRows({}, first, last);
}

void ArticleTableModel::rowsInserted(int first, int last) {
    ++m_changes;
    if (servesListDirectly()) {
        endInsertRows();
        return;
    }
    const int count = last - first + 1;
    if (!m_sorted) {
        // The list's own order: the shown rows below the new ones move down, the new ones that
        // match come in between, all at once.
        shift(m_shown, first, count);
        // After the shift no shown row lies between first and last, so the new ones form one block
        // here. Inserting 3 to 4 into shown {1, 3, 6} gives {1, 5, 8}; if only row 4 matches, it
        // goes in at position 1: {1, 4, 5, 8}.
        const auto from = std::lower_bound(m_shown.begin(), m_shown.end(), first + count);
        std::vector<int> matching;
        for (int row = first; row <= last; ++row)
            if (matches(row))
                matching.push_back(row);
        // The numbers have moved but the view sees no difference, and an empty range must not be
        // announced.
        if (matching.empty())
            return;
        const int at = static_cast<int>(from - m_shown.begin());
        beginInsertRows({}, at, at + static_cast<int>(matching.size()) - 1);
        m_shown.insert(m_shown.begin() + at, matching.begin(), matching.end());
        endInsertRows();
        return;
    }
    // Both vectors are renumbered before any place is looked up, since before() compares lines by
    // their present list numbers.
    shift(*m_sorted, first, count);
    shift(m_shown, first, count);
    if (count > 1000) {
        // The rest of a long read: sorted again as a whole.
        beginResetModel();
        m_sorted.reset();
        refilter();
        endResetModel();
        requestSort();
        return;
    }
    auto place = [this](std::vector<int>& rows, int row) {
        return static_cast<int>(
            std::lower_bound(rows.begin(), rows.end(), row, [this](int a, int b) { return before(a, b); }) -
            rows.begin());
    };
    // One row at a time, because each place depends on the rows already put in. Under a search
    // m_sorted grows silently and only the change in m_shown is announced, since that is what the
    // view displays.
    for (int row = first; row <= last; ++row) {
        const int sortedAt = place(*m_sorted, row);
        if (!m_filtering)
            beginInsertRows({}, sortedAt, sortedAt);
        m_sorted->insert(m_sorted->begin() + sortedAt, row);
        if (!m_filtering) {
            endInsertRows();
        } else if (matches(row)) {
            const int at = place(m_shown, row);
            beginInsertRows({}, at, at);
            m_shown.insert(m_shown.begin() + at, row);
            endInsertRows();
        }
    }
}

// The entries are taken out while the list still holds the rows; the numbers after them are
// lowered only in rowsRemoved.
void ArticleTableModel::rowsAboutToBeRemoved(int first, int last) {
    if (servesListDirectly()) {
        beginRemoveRows({}, first, last);
        return;
    }
    auto removeShown = [&](std::vector<int>& rows, bool tell) {
        // From the last position, so that each position still holds when it is removed.
        for (int at = static_cast<int>(rows.size()) - 1; at >= 0; --at)
            if (const int row = rows[static_cast<size_t>(at)]; row >= first && row <= last)
                removeAt(rows, at, tell);
    };
    if (!m_sorted) {
        // Without a sort m_shown is ascending, so the removed rows are one block: removing 3 to 5
        // from {1, 3, 5, 8} takes out positions 1 and 2 in one signal. Under a sort they may be
        // scattered and go one by one.
        const auto from = std::lower_bound(m_shown.begin(), m_shown.end(), first);
        const auto to = std::upper_bound(from, m_shown.end(), last);
        if (from == to)
            return;
        const int at = static_cast<int>(from - m_shown.begin());
        beginRemoveRows({}, at, at + static_cast<int>(to - from) - 1);
        m_shown.erase(from, to);
        endRemoveRows();
        return;
    }
    if (m_filtering)
        removeShown(m_shown, true);
    removeShown(*m_sorted, !m_filtering);
}

void ArticleTableModel::rowsRemoved(int first, int last) {
    ++m_changes;
    if (servesListDirectly()) {
        endRemoveRows();
        return;
    }
    // The removed rows have left both vectors, so only the later ones move: after the removal of 3
    // to 5, row 8 becomes row 5.
    const int count = last - first + 1;
    shift(m_shown, last + 1, -count);
    if (m_sorted)
        shift(*m_sorted, last + 1, -count);
}

void ArticleTableModel::rowChanged(int row) {
    ++m_changes;
    if (servesListDirectly()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    // Under a sort the changed line may no longer fit where it stands, which a binary search would
    // rely on, so the vector is scanned. Unsorted row numbers are ascending whatever the lines
    // contain.
    auto find = [&](std::vector<int>& rows) {
        const auto it = m_sorted ? std::find(rows.begin(), rows.end(), row)
                                 : std::lower_bound(rows.begin(), rows.end(), row);
        return it != rows.end() && *it == row ? static_cast<int>(it - rows.begin()) : -1;
    };
    // The row leaves its place and comes back where the searches and the sort now put it; `tell`
    // when `rows` is the shown order.
    auto move = [&](std::vector<int>& rows, bool tell, bool stays) {
        const int was = find(rows);
        // The row was hidden by the searches; it is inserted if it matches now.
        if (was < 0) {
            if (stays)
                insertAt(rows, placeOf(rows, row), row, tell);
            return;
        }
        // The new place must be found among the other rows only, so the row is taken out for the
        // lookup, then put back so that the signals below start from what the view knows. In {4,
        // 0, 2}, if row 0 now sorts last, its place within {4, 2} is 2: it is removed at 1, then
        // inserted at 2.
        rows.erase(rows.begin() + was);
        const int at = stays ? placeOf(rows, row) : -1;
        rows.insert(rows.begin() + was, row);
        // A row that must leave has -1 here, which never equals its old place, so it goes on to
        // the removal.
        if (at == was) {
            if (tell)
                emit dataChanged(index(at, 0), index(at, columnCount() - 1));
            return;
        }
        removeAt(rows, was, tell);
        if (stays)
            insertAt(rows, at, row, tell);
    };
    if (m_sorted)
        move(*m_sorted, !m_filtering, true);
    if (m_filtering)
        move(m_shown, true, matches(row));
}

void ArticleTableModel::listUpdated() {
    emit listChanged();
}

int ArticleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// The mark is kept by line id, not by row, so it follows its line through sorts and searches. The
// rows are all repainted, which saves looking for the old and the new one.
void ArticleTableModel::setMarkedLine(std::optional<std::int64_t> id) {
    if (id == m_markedLine)
        return;
    m_markedLine = id;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QColor ArticleTableModel::criticalColour() {
    return Theme::criticalText;
}

QColor ArticleTableModel::currentRowColour() {
    return Theme::currentRow;
}

// The row is a position in the table, and a negative one means none. The bounds are tested because
// the former row may have gone since, for instance after a search.
void ArticleTableModel::setCurrentRow(int row) {
    if (row == m_currentRow)
        return;
    const int before = std::exchange(m_currentRow, row);
    for (const int changed : {before, row})
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed, 0), index(changed, columnCount() - 1), {Qt::BackgroundRole});
}

QColor ArticleTableModel::markedColour() {
    return Theme::markedLine;
}

void ArticleTableModel::setWaitingLines(std::shared_ptr<const WaitingLines> lines) {
    // The old set counts as well as the new one: going from some waiting lines to none must
    // repaint the labels to take the icons away.
    const bool hadSome = m_waiting && (!m_waiting->ids.empty() || !m_waiting->labels.isEmpty());
    m_waiting = std::move(lines);
    const bool hasSome = m_waiting && (!m_waiting->ids.empty() || !m_waiting->labels.isEmpty());
    const int label = columnOf(Label);
    if ((hadSome || hasSome) && rowCount() > 0 && label >= 0)
        emit dataChanged(index(0, label), index(rowCount() - 1, label),
                         {Qt::DecorationRole, Qt::ToolTipRole});
}

QString ArticleTableModel::waitingText() {
    return tr("En attente du serveur");
}

const QString* ArticleTableModel::transferOf(const Article& line) const {
    return m_list && m_typeCode >= 0 ? m_list->transferOf(line) : nullptr;
}

// A row of an aggregated list is known by its label, the others by their id; a line without an id
// there is never waiting.
bool ArticleTableModel::isWaiting(const Article& line) const {
    if (!m_waiting)
        return false;
    if (m_list && m_list->params().aggregate)
        return m_waiting->labels.contains(line.libelle);
    return line.id && m_waiting->ids.contains(*line.id);
}

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Article& line = lineAt(index.row());
    const Column column = columnKind(index.column());
    const QString* transfer = transferOf(line);
    // A label whose sums are being counted: its figures are not known yet.
    const bool counting = m_list && m_list->counting() && column != Label && column != Actions;
    switch (role) {
    case Qt::DisplayRole:
        if (counting)
            return column == Status ? QString() : QStringLiteral("…");
        return StockColumns::shownText(line, column, m_typeCode, transfer);
    case Qt::AccessibleTextRole:
        if (counting)
            return tr("En cours de calcul");
        return column == Actions ? tr("Modifier, Supprimer")
                                 : StockColumns::shownText(line, column, m_typeCode, transfer);
    case Qt::BackgroundRole:
        if (column == Label && !line.libelle.isEmpty() && line.libelle.back().isSpace()) {
            QColor faint = Theme::red;
            faint.setAlphaF(0.3f);
            return faint;
        }
        if (m_markedLine && line.id == m_markedLine)
            return markedColour();
        if (index.row() == m_currentRow)
            return currentRowColour();
        return {};
    case Qt::ForegroundRole:
        // A critical label stands out in red, whether or not its emoji can be drawn.
        if (m_typeCode < 0 && (column == Status || column == Label) && !(m_list && m_list->counting()) &&
            LineStatus::rank(line) == LineStatus::Critical)
            return criticalColour();
        return {};
    case Qt::FontRole:
        if (transfer && column == Price) { // a transfer is no sale nor purchase: set apart
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        if (m_typeCode < 0 && column == Status && !counting &&
            LineStatus::rank(line) != LineStatus::Favourable) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::DecorationRole:
        if (column == Label && isWaiting(line)) {
            static const QIcon clock = Theme::icon(Theme::Icon::schedule, Theme::grey, 16);
            return clock;
        }
        return {};
    case Qt::ToolTipRole:
        if (column == Label && isWaiting(line))
            return waitingText();
        if (counting)
            return tr("En cours de calcul");
        if (transfer && column != Actions)
            return StockColumns::transferDescription(line, *transfer);
        return {};
    case Qt::TextAlignmentRole:
        // Numbers line up on the right, texts on the left.
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (StockColumns::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column column = columnKind(section);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return StockColumns::title(column);
    // The last column is the amount in the critical and all-kinds lists, the buttons in the
    // others.
    if (role == Qt::FontRole && section == columnCount() - 1) {
        QFont bold(QString::fromLatin1(Theme::textFont));
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole) // a title over its numbers, or over its texts
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (StockColumns::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}
