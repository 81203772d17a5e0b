/*
 * Sorts a list's rows by one column in two steps. The constructor and add copy out what the sort
 * needs, then order works from those copies alone and no longer touches the list. A label sort
 * keeps each row's label position and ranks the distinct labels first, while the other columns
 * store their key directly. compare answers for just two rows, using the same keys and collation
 * rules.
 */
#include "screens/stock/ListSorter.h"

#include "screens/stock/LineStatus.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

namespace {
// Numeric mode compares runs of digits by value, so "riz 2" comes before "riz 10".
QCollator labelCollator() {
    QCollator collator{QLocale(QLocale::French, QLocale::France)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

// The rank of each distinct label in collation order; labels that collate equal share a rank.
std::vector<std::int64_t> labelRanks(const std::vector<QString>& labels) {
    // The sort key of each label is computed once, and sorting then compares ready-made keys
    // instead of collating two texts at every step.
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
        // The rank rises only where the key changes: sorted keys A, A, B give ranks 0, 0, 1.
        // Labels that collate equal must share a rank, or their rows would no longer fall back on
        // the list's order.
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}
} // namespace

ListSorter::ListSorter(const StockList& list, StockColumn column, std::int64_t typeCode, bool descending)
    : m_column(column), m_sale(typeCode == SaleLine), m_descending(descending) {
    if (m_column == StockColumn::Label) {
        // The labels are copied as they stand now, and order indexes their ranks by label
        // position, so rows added later must use labels the list already had here.
        m_lowerLabels = list.lowerLabels();
        m_labelOf.reserve(static_cast<size_t>(list.rowCount()));
    } else {
        m_keys.reserve(static_cast<size_t>(list.rowCount()));
    }
}

void ListSorter::add(const StockList& list, int row) {
    if (m_column == StockColumn::Label)
        m_labelOf.push_back(list.labelPosition(row));
    else
        m_keys.push_back(keyOf(list.at(row), m_column, m_sale));
}

std::vector<int> ListSorter::order() {
    if (m_column == StockColumn::Label) {
        const std::vector<std::int64_t> ranks = labelRanks(m_lowerLabels);
        m_keys.resize(m_labelOf.size());
        for (size_t i = 0; i < m_labelOf.size(); ++i)
            m_keys[i].whole = ranks[m_labelOf[i]];
    }
    // Each key made one unsigned number in the same order (a real number's bits turned so; NaN
    // first), the direction folded in, the row beside it: sorting the pairs is sorting by key,
    // then by row, so equal keys keep the list's order either way.
    const bool real = std::any_of(m_keys.begin(), m_keys.end(), [](const Key& k) { return k.real != 0.0; });
    std::vector<std::pair<std::uint64_t, int>> pairs(m_keys.size());
    for (size_t i = 0; i < m_keys.size(); ++i) {
        std::uint64_t ordered;
        // A column fills one half of the key, so a single nonzero real (NaN counts as one) means
        // the whole halves are all 0. When every real is 0, the whole numbers decide.
        if (real) {
            const double value =
                std::isnan(m_keys[i].real) ? -std::numeric_limits<double>::infinity() : m_keys[i].real;
            std::uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            // A negative number has all its bits inverted, so that larger magnitudes come first; a
            // positive one only gets its top bit set, which puts it above the negatives.
            ordered = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
        } else {
            // Flipping the sign bit moves the signed range onto the unsigned one: -1 becomes
            // 0x7FFF…, just below 0 at 0x8000….
            ordered = static_cast<std::uint64_t>(m_keys[i].whole) ^ (std::uint64_t(1) << 63);
        }
        // Only the key is inverted for a descending sort, not the row: keys 3, 5, 5 give rows 1,
        // 2, 0.
        pairs[i] = {m_descending ? ~ordered : ordered, static_cast<int>(i)};
    }
    std::sort(pairs.begin(), pairs.end());
    std::vector<int> order(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        order[i] = pairs[i].second;
    return order;
}

int ListSorter::compare(const StockList& list, int a, int b, StockColumn column, std::int64_t typeCode) {
    if (column == StockColumn::Label) {
        static const QCollator collator = labelCollator();
        return collator.compare(list.lowerLabels()[list.labelPosition(a)],
                                list.lowerLabels()[list.labelPosition(b)]);
    }
    const bool sale = typeCode == SaleLine;
    const Key ka = keyOf(list.at(a), column, sale), kb = keyOf(list.at(b), column, sale);
    return less(ka, kb) ? -1 : less(kb, ka) ? 1 : 0;
}

// Fills the whole half or the real half, never both, which order relies on. A line without an id
// counts as 0. Label and Actions get an empty key: labels are ordered by rank instead, and Actions
// leaves the list's order as it is.
ListSorter::Key ListSorter::keyOf(const Article& line, StockColumn column, bool sale) {
    switch (column) {
    case StockColumn::Status:
        return {LineStatus::rank(line), 0.0};
    case StockColumn::Id:
        return {line.id.value_or(0), 0.0};
    case StockColumn::Quantity:
        return {shownQuantity(line.quantite, sale), 0.0};
    case StockColumn::Price:
        return {0, line.prix};
    case StockColumn::Date:
        return {line.date.micros(), 0.0};
    case StockColumn::Amount:
        return {0, static_cast<double>(line.quantite) * line.prix};
    case StockColumn::Minimum:
        return {line.quantite_minimale, 0.0};
    case StockColumn::ToOrder:
        return {LineStatus::toOrder(line), 0.0};
    case StockColumn::Label:
    case StockColumn::Actions:
        break;
    }
    return {};
}

bool ListSorter::less(const Key& a, const Key& b) {
    if (a.whole != b.whole)
        return a.whole < b.whole;
    // NaN needs its own case: plain comparisons with it are all false, which would make it equal
    // to every number and break the ordering.
    if (std::isnan(a.real) || std::isnan(b.real))
        return std::isnan(a.real) && !std::isnan(b.real);
    return a.real < b.real;
}
