#include "screens/stock/ArticleTableModel.h"

#include "model/AmountFormat.h"
#include "model/CsvFormat.h"
#include "ui/Theme.h"

#include <QCollator>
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
// A row's place for a sort: the whole number first, then the real one (NaN first).
struct RowKey {
    std::int64_t whole = 0;
    double real = 0.0;
};

bool keyLess(const RowKey& a, const RowKey& b) {
    if (a.whole != b.whole)
        return a.whole < b.whole;
    if (std::isnan(a.real) || std::isnan(b.real))
        return std::isnan(a.real) && !std::isnan(b.real);
    return a.real < b.real;
}

// Labels compare as a French reader expects: letter case and accents second, numbers by value.
QCollator labelCollator() {
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// The rank of each distinct label in collation order; labels that collate equal share a rank.
std::vector<std::int64_t> labelRanks(const std::vector<QString>& labels) {
    const QCollator collator = labelCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(labels.size());
    for (const QString& label : labels)
        keys.push_back(collator.sortKey(label));
    std::vector<std::uint32_t> order(labels.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    std::vector<std::int64_t> ranks(labels.size());
    std::int64_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

// How many to order to be back above the minimum: never below 0, never past the 64-bit range.
std::int64_t toOrder(const Article& line) {
    if (line.quantite >= line.quantite_minimale)
        return 0;
    if (line.quantite < 0 && line.quantite_minimale > INT64_MAX + line.quantite)
        return INT64_MAX;
    return line.quantite_minimale - line.quantite;
}

QString statusText(const Article& line) {
    if (isOverflowingSum(line.quantite))
        return QStringLiteral("⚠️ Hors limites");
    return line.quantite > line.quantite_minimale ? QStringLiteral("😄 Favorable")
                                                  : QStringLiteral("😡 Critique");
}

int statusRank(const Article& line) {
    if (isOverflowingSum(line.quantite))
        return 2;
    return line.quantite > line.quantite_minimale ? 1 : 0;
}

RowKey rowKey(const Article& line, ArticleTableModel::Column column, bool sale) {
    switch (column) {
    case ArticleTableModel::Status:
        return {statusRank(line), 0.0};
    case ArticleTableModel::Id:
        return {line.id.value_or(0), 0.0};
    case ArticleTableModel::Quantity:
        return {shownQuantity(line.quantite, sale), 0.0};
    case ArticleTableModel::Price:
        return {0, line.prix};
    case ArticleTableModel::Date:
        return {line.date.micros(), 0.0};
    case ArticleTableModel::Amount:
        return {0, static_cast<double>(line.quantite) * line.prix};
    case ArticleTableModel::Minimum:
        return {line.quantite_minimale, 0.0};
    case ArticleTableModel::ToOrder:
        return {toOrder(line), 0.0};
    case ArticleTableModel::Label:
    case ArticleTableModel::Actions:
        break;
    }
    return {};
}

void shift(std::vector<int>& rows, int from, int by) {
    for (int& row : rows)
        if (row >= from)
            row += by;
}
} // namespace

// Everything a sort needs, copied from the list, so that it can run on a pool thread.
struct ArticleTableModel::SortJob {
    std::vector<RowKey> keys;           // one per list row (for a label sort: filled from the ranks)
    std::vector<std::uint32_t> labelOf; // a label sort: each row's label
    std::vector<QString> lowerLabels;
    bool byLabel = false;
    bool descending = false;

    std::vector<int> run() {
        if (byLabel) {
            const std::vector<std::int64_t> ranks = labelRanks(lowerLabels);
            keys.resize(labelOf.size());
            for (size_t i = 0; i < labelOf.size(); ++i)
                keys[i].whole = ranks[labelOf[i]];
        }
        // Each key made one unsigned number in the same order (a real number's bits turned so;
        // NaN first), the direction folded in, the row beside it: sorting the pairs is sorting by
        // key, then by row, so equal keys keep the list's order (newest first) either way.
        const bool real =
            std::any_of(keys.begin(), keys.end(), [](const RowKey& k) { return k.real != 0.0; });
        std::vector<std::pair<std::uint64_t, int>> pairs(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            std::uint64_t ordered;
            if (real) {
                const double value =
                    std::isnan(keys[i].real) ? -std::numeric_limits<double>::infinity() : keys[i].real;
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                ordered = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
            } else {
                ordered = static_cast<std::uint64_t>(keys[i].whole) ^ (std::uint64_t(1) << 63);
            }
            pairs[i] = {descending ? ~ordered : ordered, static_cast<int>(i)};
        }
        std::sort(pairs.begin(), pairs.end());
        std::vector<int> order(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            order[i] = pairs[i].second;
        return order;
    }
};

ArticleTableModel::ArticleTableModel(std::int64_t typeCode, bool criticalOnly, QObject* parent)
    : QAbstractTableModel(parent), m_typeCode(typeCode) {
    if (criticalOnly)
        m_columns = {Status, Label, Quantity, Minimum, ToOrder, Price, Amount};
    else if (typeCode < 0)
        m_columns = {Status, Label, Quantity, Price, Amount};
    else
        m_columns = {Id, Label, Quantity, Price, Date, Actions};
}

ArticleTableModel::~ArticleTableModel() {
    if (m_list)
        m_list->removeListener(this);
}

int ArticleTableModel::columnOf(Column kind) const {
    const auto it = std::find(m_columns.begin(), m_columns.end(), kind);
    return it == m_columns.end() ? -1 : static_cast<int>(it - m_columns.begin());
}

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

double ArticleTableModel::shownAmount() const {
    if (!m_list)
        return 0.0;
    const bool sale = m_typeCode == SaleLine;
    if (!m_filtering)
        return sale ? -m_list->totalValue() : m_list->totalValue();
    // A label search alone: the sums of the matching labels, not every line.
    if (m_dateSearch.isEmpty() && m_labelMatches.size() == m_list->labelAmounts().size() &&
        m_list->uncountedRows() == 0) {
        double total = 0.0;
        for (size_t i = 0; i < m_labelMatches.size(); ++i)
            if (m_labelMatches[i])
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

QString ArticleTableModel::uncountedText(std::size_t rows) {
    if (rows == 0)
        return {};
    return QStringLiteral(" (%1 %2 hors limites non %3)")
        .arg(rows)
        .arg(rows > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne"),
             rows > 1 ? QStringLiteral("comptées") : QStringLiteral("comptée"));
}

QString ArticleTableModel::shownTotalsText() const {
    const int count = rowCount();
    return QStringLiteral("%1 %2 · Total %3")
               .arg(formatAmount(count), count > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne"),
                    formatAmount(shownAmount())) +
           uncountedText(shownUncountedRows());
}

bool ArticleTableModel::matches(int listRow) const {
    if (!m_labelSearch.isEmpty() &&
        !m_list->lowerLabels()[m_list->labelPosition(listRow)].contains(m_labelSearch))
        return false;
    return matchesDate(listRow);
}

bool ArticleTableModel::matchesDate(int listRow) const {
    if (m_dateSearch.isEmpty())
        return true;
    if (m_days) {
        const std::int32_t day = m_list->dayOf(listRow);
        return day >= m_days->first && day <= m_days->second;
    }
    return m_list->at(listRow).date.date().toString(QStringLiteral("yyyy-MM-dd")).contains(m_dateSearch);
}

bool ArticleTableModel::before(int a, int b) const {
    if (!m_sorted)
        return a < b;
    const Column column = columnKind(m_sortColumn);
    int order = 0;
    if (column == Label) {
        static const QCollator collator = labelCollator();
        order = collator.compare(m_list->lowerLabels()[m_list->labelPosition(a)],
                                 m_list->lowerLabels()[m_list->labelPosition(b)]);
    } else {
        const bool sale = m_typeCode == SaleLine;
        const RowKey ka = rowKey(m_list->at(a), column, sale), kb = rowKey(m_list->at(b), column, sale);
        order = keyLess(ka, kb) ? -1 : keyLess(kb, ka) ? 1 : 0;
    }
    if (order != 0)
        return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
    return a < b;
}

void ArticleTableModel::refilter() {
    m_shown.clear();
    m_filtering = !m_labelSearch.isEmpty() || !m_dateSearch.isEmpty();
    if (!m_filtering || !m_list) {
        m_shown.shrink_to_fit();
        return;
    }
    const int count = m_list->rowCount();
    // Each distinct label is tested once.
    const std::vector<QString>& labels = m_list->lowerLabels();
    std::vector<char>& labelMatches = m_labelMatches;
    labelMatches.assign(labels.size(), 0);
    for (size_t i = 0; i < labels.size(); ++i)
        labelMatches[i] = labels[i].contains(m_labelSearch);
    m_shown.reserve(static_cast<size_t>(count)); // no regrowth while typing
    // A search keeps the sort: the sorted rows are walked in their order.
    for (int i = 0; i < count; ++i) {
        const int row = m_sorted ? (*m_sorted)[static_cast<size_t>(i)] : i;
        if (!labelMatches[m_list->labelPosition(row)])
            continue;
        if (matchesDate(row))
            m_shown.push_back(row);
    }
}

void ArticleTableModel::applyFilters(const QString& label, const QString& date) {
    beginResetModel();
    m_labelSearch = label.toLower();
    m_dateSearch = date;
    // A whole day, or a range of days, is compared by day number; any other text as text.
    m_days.reset();
    const QStringList ends = date.split(QString::fromUtf8(kDateRangeSeparator));
    const QDate first = QDate::fromString(ends.front(), QStringLiteral("yyyy-MM-dd"));
    const QDate last = QDate::fromString(ends.back(), QStringLiteral("yyyy-MM-dd"));
    if (ends.size() <= 2 && first.isValid() && last.isValid()) {
        const QDate epoch(1970, 1, 1);
        m_days = std::pair{static_cast<std::int32_t>(epoch.daysTo(first)),
                           static_cast<std::int32_t>(epoch.daysTo(last))};
    }
    refilter();
    endResetModel();
}

void ArticleTableModel::sort(int column, Qt::SortOrder order) {
    if (column >= columnCount() || (column >= 0 && columnKind(column) == Actions))
        return; // the buttons do not sort
    if (column == m_sortColumn && order == m_sortOrder)
        return;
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

void ArticleTableModel::requestSort() {
    if (!m_list || m_sortColumn < 0)
        return;
    auto job = std::make_shared<SortJob>();
    job->descending = m_sortOrder == Qt::DescendingOrder;
    job->byLabel = columnKind(m_sortColumn) == Label;
    if (job->byLabel) {
        job->lowerLabels = m_list->lowerLabels();
        job->labelOf.reserve(static_cast<size_t>(m_list->rowCount()));
    } else {
        job->keys.reserve(static_cast<size_t>(m_list->rowCount()));
    }
    gatherSortKeys(std::move(job), ++m_sortRequest, m_changes, 0);
}

void ArticleTableModel::gatherSortKeys(std::shared_ptr<SortJob> job, std::uint64_t request,
                                       std::uint64_t change, int from) {
    if (request != m_sortRequest)
        return; // another sort was asked for
    if (change != m_changes) {
        requestSort(); // the rows changed meanwhile
        return;
    }
    // The keys of a long list are gathered a slice at a time: the window is never held up long.
    const int count = m_list->rowCount();
    const int to = count < kSortOffThreadRows ? count : std::min(count, from + kSortSliceRows);
    const Column column = columnKind(m_sortColumn);
    const bool sale = m_typeCode == SaleLine;
    for (int row = from; row < to; ++row) {
        if (job->byLabel)
            job->labelOf.push_back(m_list->labelPosition(row));
        else
            job->keys.push_back(rowKey(m_list->at(row), column, sale));
    }
    if (count < kSortOffThreadRows) {
        applySort(job->run(), change);
        return;
    }
    if (to < count) {
        QTimer::singleShot(0, this,
                           [this, job, request, change, to] { gatherSortKeys(job, request, change, to); });
        return;
    }
    // Sorted on a pool thread; the window shows the list's own order meanwhile.
    QPointer<ArticleTableModel> self(this);
    QThreadPool::globalInstance()->start([job, self, request, change] {
        std::vector<int> order = job->run();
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
    const QModelIndexList kept = persistentIndexList();
    std::vector<int> keptLines; // the list rows under the persistent indexes, found again after
    for (const QModelIndex& index : kept)
        keptLines.push_back(servesListDirectly()
                                ? index.row()
                                : (m_filtering ? m_shown : *m_sorted)[static_cast<size_t>(index.row())]);
    m_sorted = std::move(order);
    refilter();
    if (!kept.isEmpty()) {
        const std::vector<int>& shown = m_filtering ? m_shown : *m_sorted;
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
    return static_cast<int>(
        std::lower_bound(rows.begin(), rows.end(), listRow, [this](int a, int b) { return before(a, b); }) -
        rows.begin());
}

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
        const auto from = std::lower_bound(m_shown.begin(), m_shown.end(), first + count);
        std::vector<int> matching;
        for (int row = first; row <= last; ++row)
            if (matches(row))
                matching.push_back(row);
        if (matching.empty())
            return;
        const int at = static_cast<int>(from - m_shown.begin());
        beginInsertRows({}, at, at + static_cast<int>(matching.size()) - 1);
        m_shown.insert(m_shown.begin() + at, matching.begin(), matching.end());
        endInsertRows();
        return;
    }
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
    auto find = [&](std::vector<int>& rows) {
        const auto it = m_sorted ? std::find(rows.begin(), rows.end(), row)
                                 : std::lower_bound(rows.begin(), rows.end(), row);
        return it != rows.end() && *it == row ? static_cast<int>(it - rows.begin()) : -1;
    };
    // The row leaves its place and comes back where the searches and the sort now put it; `tell`
    // when `rows` is the shown order.
    auto move = [&](std::vector<int>& rows, bool tell, bool stays) {
        const int was = find(rows);
        if (was < 0) {
            if (stays)
                insertAt(rows, placeOf(rows, row), row, tell);
            return;
        }
        rows.erase(rows.begin() + was);
        const int at = stays ? placeOf(rows, row) : -1;
        rows.insert(rows.begin() + was, row);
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

QString ArticleTableModel::cellText(const Article& line, Column column) const {
    switch (column) {
    case Status:
        return statusText(line);
    case Id:
        return line.id ? QString::number(*line.id) : QString();
    case Label:
        return line.libelle;
    case Quantity:
        if (m_typeCode < 0 && isOverflowingSum(line.quantite))
            return line.quantite > 0 ? QStringLiteral("> 9,2 × 10¹⁸") : QStringLiteral("< −9,2 × 10¹⁸");
        return QString::number(shownQuantity(line.quantite, m_typeCode == SaleLine));
    case Price:
        return std::isfinite(line.prix) ? formatDecimal(line.prix) : QString::fromUtf8(kOutOfRangeText);
    case Date:
        return line.date.date().toString(QStringLiteral("yyyy-MM-dd"));
    case Amount:
        if (const std::optional<double> amount = lineAmount(line.quantite, line.prix))
            return formatAmount(*amount);
        return QString::fromUtf8(kOutOfRangeText);
    case Minimum:
        return QString::number(line.quantite_minimale);
    case ToOrder:
        return QString::number(toOrder(line));
    case Actions:
        return QString();
    }
    return QString();
}

QString ArticleTableModel::exportCell(const Article& line, Column column, std::int64_t typeCode) {
    switch (column) {
    case Status:
        return Csv::text(statusText(line));
    case Id:
        return line.id ? QString::number(*line.id) : QString();
    case Label:
        return Csv::text(line.libelle);
    case Quantity:
        return QString::number(shownQuantity(line.quantite, typeCode == SaleLine));
    case Price:
        return std::isfinite(line.prix) ? Csv::decimal(line.prix)
                                        : Csv::text(QString::fromUtf8(kOutOfRangeText));
    case Date:
        return Csv::date(line.date);
    case Amount:
        // Rounded as the screen shows it (three decimals at most), never binary noise.
        if (const std::optional<double> amount =
                lineAmount(shownQuantity(line.quantite, typeCode == SaleLine), line.prix))
            return Csv::amount(*amount);
        return Csv::text(QString::fromUtf8(kOutOfRangeText));
    case Minimum:
        return QString::number(line.quantite_minimale);
    case ToOrder:
        return QString::number(toOrder(line));
    case Actions:
        break;
    }
    return QString();
}

bool ArticleTableModel::isNumeric(Column column) {
    switch (column) {
    case Id:
    case Quantity:
    case Price:
    case Amount:
    case Minimum:
    case ToOrder:
        return true;
    default:
        return false;
    }
}

void ArticleTableModel::setMarkedLine(std::optional<std::int64_t> id) {
    if (id == m_markedLine)
        return;
    m_markedLine = id;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QColor ArticleTableModel::criticalColour() {
    return QColor(0xC6, 0x28, 0x28); // a darker red than the buttons', readable as text
}

QColor ArticleTableModel::markedColour() {
    return QColor(0xFF, 0xF3, 0xC4); // amber, apart from the blue of the focus
}

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Article& line = lineAt(index.row());
    const Column column = columnKind(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(line, column);
    case Qt::AccessibleTextRole:
        return column == Actions ? QStringLiteral("Modifier, Supprimer") : cellText(line, column);
    case Qt::BackgroundRole:
        if (column == Label && !line.libelle.isEmpty() && line.libelle.back().isSpace()) {
            QColor faint = Theme::red;
            faint.setAlphaF(0.3f);
            return faint;
        }
        if (m_markedLine && line.id == m_markedLine)
            return markedColour();
        return {};
    case Qt::ForegroundRole:
        // A critical label stands out in red, whether or not its emoji can be drawn.
        if (m_typeCode < 0 && (column == Status || column == Label) && statusRank(line) == 0)
            return criticalColour();
        return {};
    case Qt::FontRole:
        if (m_typeCode < 0 && column == Status && statusRank(line) != 1) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Numbers line up on the right, texts on the left.
        return QVariant::fromValue(Qt::AlignVCenter | (isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QString ArticleTableModel::columnTitle(Column column) {
    switch (column) {
    case Status:
        return QStringLiteral("STATUS");
    case Id:
        return QStringLiteral("ID");
    case Label:
        return QStringLiteral("Libellé");
    case Quantity:
        return QStringLiteral("Quantité");
    case Price:
        return QStringLiteral("Prix");
    case Date:
        return QStringLiteral("Date");
    case Amount:
        return QStringLiteral("Montant");
    case Minimum:
        return QStringLiteral("Minimum");
    case ToOrder:
        return QStringLiteral("À commander");
    case Actions:
        return QStringLiteral("Actions");
    }
    return {};
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column column = columnKind(section);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return columnTitle(column);
    if (role == Qt::FontRole && section == columnCount() - 1) {
        QFont bold(QString::fromLatin1(Theme::textFont));
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole) // titles on the left: the sort arrow sits on the right
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}
