#include "store/StockList.h"

#include "core/ReleaseOffThread.h"

#include <algorithm>

LoadedRows LoadedRows::fromFetched(FetchedLines fetched) {
    LoadedRows rows;
    rows.lines = std::move(fetched.lines);
    rows.orderIds = std::move(fetched.orderIds);
    std::reverse(rows.lines.begin(), rows.lines.end());
    std::reverse(rows.orderIds.begin(), rows.orderIds.end());
    rows.index = LabelIndex::build(rows.lines);
    rows.unreadable = fetched.unreadable;
    rows.firstProblem = std::move(fetched.firstProblem);
    for (TransferMark& mark : fetched.transfers)
        rows.transfers.emplace(mark.line, std::move(mark.otherShop));
    return rows;
}

StockList::StockList(FetchParams params) : m_params(std::move(params)) {}

StockList::~StockList() {
    if (m_interruption)
        m_interruption->interrupt();
    releaseOffThread(std::move(m_lines));
    releaseOffThread(std::move(m_index.labelOf));
}

template <typename Call> void StockList::tell(Call call) {
    // A listener may leave while being told; work on a copy of the list.
    const std::vector<Listener*> listeners = m_listeners;
    for (Listener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            call(*listener);
}

void StockList::addListener(Listener* listener) {
    m_listeners.push_back(listener);
}

void StockList::removeListener(Listener* listener) {
    std::erase(m_listeners, listener);
}

QStringList StockList::distinctLabels() const {
    QStringList labels;
    for (auto it = m_index.positions.constBegin(); it != m_index.positions.constEnd(); ++it)
        if (m_index.lineCounts[it.value()] > 0)
            labels << it.key();
    return labels;
}

const QString* StockList::transferIn(const QHash<std::int64_t, QString>& transfers, const Article& line) {
    if (transfers.isEmpty() || !line.id)
        return nullptr;
    // Only a line as a transfer writes it: a sale or a purchase at 0 (a table another program
    // made without AUTOINCREMENT may give a deleted transfer's id to a new line).
    if (line.prix != 0.0 || (line.type != SaleLine && line.type != PurchaseLine))
        return nullptr;
    const auto found = transfers.constFind(*line.id);
    return found == transfers.constEnd() ? nullptr : &found.value();
}

std::optional<double> StockList::newestPriceOf(const QString& label) const {
    const auto position = m_index.positions.constFind(label);
    if (position == m_index.positions.constEnd() || m_index.lineCounts[*position] == 0)
        return std::nullopt;
    // Rows are kept oldest first: the newest is the last one carrying the label.
    for (std::size_t at = m_lines.size(); at-- > 0;)
        if (m_index.labelOf[at] == *position)
            return m_lines[at].prix;
    return std::nullopt;
}

std::int64_t StockList::orderKey(std::size_t position) const {
    return m_params.aggregate ? m_orderIds[position] : m_lines[position].id.value_or(0);
}

std::optional<std::size_t> StockList::findRow(std::optional<std::int64_t> id, const QString* label) const {
    if (label) {
        for (std::size_t i = m_lines.size(); i-- > 0;)
            if (m_lines[i].libelle == *label)
                return i;
        return std::nullopt;
    }
    if (!id || m_params.aggregate)
        return std::nullopt;
    // Plain lists are ordered by id: a binary search.
    std::size_t low = 0, high = m_lines.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (orderKey(middle) < *id)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_lines.size() && m_lines[low].id == id)
        return low;
    return std::nullopt;
}

std::uint64_t StockList::beginLoading(std::shared_ptr<ReadInterruption> interruption) {
    m_showingFirstRows = false;
    if (m_interruption)
        m_interruption->interrupt();
    m_interruption = std::move(interruption);
    m_state = State::Loading;
    m_failure.clear();
    tell([](Listener& l) { l.listUpdated(); });
    return ++m_generation;
}

void StockList::replaceAll(LoadedRows rows) {
    tell([](Listener& l) { l.listAboutToReset(); });
    releaseOffThread(std::exchange(m_lines, std::move(rows.lines)));
    m_orderIds = std::move(rows.orderIds);
    releaseOffThread(std::exchange(m_index.labelOf, {}));
    m_index = std::move(rows.index);
    m_transfers = std::move(rows.transfers);
    m_unreadable = rows.unreadable;
    recountTotal();
    tell([](Listener& l) { l.listReset(); });
}

void StockList::showFirstRows(FetchedLines rows) {
    // A list read again keeps its rows until the new ones are all in.
    if (m_state != State::Loading || rows.lines.empty() || !m_lines.empty())
        return;
    m_counting = rows.counting;
    replaceAll(LoadedRows::fromFetched(std::move(rows)));
    m_showingFirstRows = true;
}

void StockList::finishLoading(LoadedRows rows) {
    m_interruption.reset();
    const std::size_t shownBefore = m_lines.size();
    // The first rows shown while loading are the newest of the same read: the rest comes below
    // them, and a user who has started scrolling keeps his place. Rows of an earlier read, or
    // labels shown while their sums were counted, are replaced as a whole.
    const bool counted = std::exchange(m_counting, false);
    const bool firstRowsShown = std::exchange(m_showingFirstRows, false) && !counted;
    if (firstRowsShown && shownBefore > 0 && rows.lines.size() > shownBefore) {
        const int first = static_cast<int>(shownBefore), last = static_cast<int>(rows.lines.size()) - 1;
        tell([&](Listener& l) { l.rowsAboutToBeInserted(first, last); });
        releaseOffThread(std::exchange(m_lines, std::move(rows.lines)));
        m_orderIds = std::move(rows.orderIds);
        m_index = std::move(rows.index);
        m_transfers = std::move(rows.transfers);
        m_unreadable = rows.unreadable;
        recountTotal();
        tell([&](Listener& l) { l.rowsInserted(first, last); });
    } else {
        replaceAll(std::move(rows));
    }
    m_state = State::Complete;
    tell([](Listener& l) { l.listUpdated(); });
}

void StockList::failLoading(const QString& reason) {
    m_interruption.reset();
    m_state = State::Failed;
    m_failure = reason;
    tell([](Listener& l) { l.listUpdated(); });
}

void StockList::recountTotal() {
    double total = 0.0;
    std::size_t uncounted = 0;
    for (const Article& line : m_lines) {
        if (const std::optional<double> amount = lineAmount(line.quantite, line.prix))
            total += *amount;
        else
            ++uncounted;
    }
    m_total = total;
    m_uncounted = uncounted;
}

void StockList::insertRow(Article line, std::int64_t key) {
    // Where a fresh fetch puts it: by its order id, newest first.
    std::size_t low = 0, high = m_lines.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (orderKey(middle) < key)
            low = middle + 1;
        else
            high = middle;
    }
    const std::size_t position = low;
    // Shown rows count from the newest: the row comes in at m_lines.size() - position.
    const int row = static_cast<int>(m_lines.size() - position);
    tell([&](Listener& l) { l.rowsAboutToBeInserted(row, row); });
    m_index.insert(position, line);
    if (m_params.aggregate)
        m_orderIds.insert(m_orderIds.begin() + static_cast<std::ptrdiff_t>(position), key);
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(position), std::move(line));
    tell([&](Listener& l) { l.rowsInserted(row, row); });
}

void StockList::removeRow(std::size_t position) {
    const int row = shown(position);
    tell([&](Listener& l) { l.rowsAboutToBeRemoved(row, row); });
    m_index.erase(position, m_lines[position]);
    if (m_params.aggregate)
        m_orderIds.erase(m_orderIds.begin() + static_cast<std::ptrdiff_t>(position));
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(position));
    tell([&](Listener& l) { l.rowsRemoved(row, row); });
}

void StockList::replaceRow(std::size_t position, Article line) {
    m_index.erase(position, m_lines[position]);
    m_index.insert(position, line);
    m_lines[position] = std::move(line);
    const int row = shown(position);
    tell([&](Listener& l) { l.rowChanged(row); });
}

void StockList::apply(ListChange change) {
    std::vector<bool> placed(change.rows.lines.size(), false);
    const bool aggregated = m_params.aggregate;
    auto keyOf = [&](std::size_t j) {
        return aggregated ? change.rows.orderIds[j] : change.rows.lines[j].id.value_or(0);
    };
    // Each former row goes; a row coming in with the same order id takes its place instead.
    auto replaceOrRemove = [&](std::size_t position) {
        const std::int64_t key = orderKey(position);
        for (std::size_t j = 0; j < placed.size(); ++j)
            if (!placed[j] && keyOf(j) == key) {
                placed[j] = true;
                replaceRow(position, std::move(change.rows.lines[j]));
                return;
            }
        removeRow(position);
    };
    // The former rows are found before anything moves, then handled from the last: a removal
    // never shifts a row still to handle.
    std::vector<std::size_t> former;
    for (const std::int64_t id : change.ids)
        if (const auto position = findRow(id, nullptr))
            former.push_back(*position);
    for (const QString& label : change.labels)
        if (const auto position = findRow(std::nullopt, &label))
            former.push_back(*position);
    std::sort(former.begin(), former.end(), std::greater<>());
    former.erase(std::unique(former.begin(), former.end()), former.end());
    for (const std::size_t position : former)
        replaceOrRemove(position);
    for (std::size_t j = 0; j < placed.size(); ++j)
        if (!placed[j])
            insertRow(std::move(change.rows.lines[j]), keyOf(j));
    recountTotal();
    tell([](Listener& l) { l.listUpdated(); });
}
