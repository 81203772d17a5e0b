/*
 * Presents the stock of several shops as a flat table that can be searched and sorted. The figures
 * sit in m_stock, and m_shown lists the positions of the rows on display, in display order;
 * searching and sorting rewrite that list and leave the figures alone. A table row therefore goes
 * through rowAt to reach its data. addShop brings in one shop's figures, appends the new labels
 * that match the search and sorts again if a column is chosen, while setSearch rebuilds the list
 * inside a model reset.
 */
#include "screens/company/CompanyTableModel.h"

#include "model/AmountFormat.h"
#include "model/CsvFormat.h"
#include "screens/stock/ArticleTableModel.h"

#include <algorithm>

namespace {
// A stock as the lists show a label's sum.
QString stockText(std::int64_t stock) {
    // A sum too large to be given exactly is shown as a bound, and its sign tells which of the
    // two.
    if (isOverflowingSum(stock))
        return stock > 0 ? QStringLiteral("> 9,2 × 10¹⁸") : QStringLiteral("< −9,2 × 10¹⁸");
    return QString::number(stock);
}

// Whether `a` comes before `b` (-1), after (1), or neither.
template <typename T> int compareValues(const T& a, const T& b) {
    // Needs nothing but operator<, so it serves stocks and amounts alike: 3 against 5 gives -1, 5
    // against 3 gives 1, 4 against 4 gives 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// The size of m_stock is taken from the member m_shopNames, since the parameter has been moved
// from by then. This needs m_shopNames to stay declared before m_stock, as members are initialised
// in that order.
CompanyTableModel::CompanyTableModel(QStringList shopNames, QObject* parent)
    : QAbstractTableModel(parent), m_shopNames(std::move(shopNames)),
      m_stock(static_cast<std::size_t>(m_shopNames.size())) {}

// With 3 shops the total is column 4, so columns 1 to 3 give shops 0 to 2, while 0, 4 and 5 give
// -1.
int CompanyTableModel::shopOfColumn(int column) const {
    return column >= 1 && column < totalColumn() ? column - 1 : -1;
}

// A valid parent is a cell, and cells have no children in a flat table.
int CompanyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int CompanyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : valueColumn() + 1;
}

// Goes from the row on screen to its position in the stock. The row is not checked here: it must
// be below rowCount().
const CompanyStock::Row& CompanyTableModel::rowAt(int row) const {
    return m_stock.rows()[m_shown[static_cast<std::size_t>(row)]];
}

QString CompanyTableModel::shownText(int row, int column) const {
    const CompanyStock::Row& shown = rowAt(row);
    if (column == labelColumn())
        return shown.label;
    if (column == totalColumn())
        return stockText(shown.total);
    if (column == valueColumn())
        return formatAmount(shown.value);
    // What is left is taken for a shop's column. A column outside the table would get -1 from
    // shopOfColumn and index far beyond the cells, so callers must pass a valid one.
    const CompanyStock::Cell& cell = shown.cells[static_cast<std::size_t>(shopOfColumn(column))];
    return cell.present ? stockText(cell.stock) : QStringLiteral("—");
}

QString CompanyTableModel::csvCell(int row, int column) const {
    const CompanyStock::Row& shown = rowAt(row);
    if (column == labelColumn())
        return Csv::text(shown.label);
    if (column == totalColumn())
        return QString::number(shown.total);
    if (column == valueColumn())
        return Csv::amount(shown.value);
    const CompanyStock::Cell& cell = shown.cells[static_cast<std::size_t>(shopOfColumn(column))];
    // An absent label leaves the field empty where the screen has a dash, which keeps it distinct
    // from a stock of 0 and keeps the column numeric.
    return cell.present ? QString::number(cell.stock) : QString();
}

QVariant CompanyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const CompanyStock::Row& row = rowAt(index.row());
    const int column = index.column();
    // This is -1 for the label, the total and the value, which the cases below test before they
    // index the cells.
    const int shop = shopOfColumn(column);
    switch (role) {
    case Qt::DisplayRole:
        return shownText(index.row(), column);
    case Qt::TextAlignmentRole:
        return column == labelColumn() ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // The label is coloured by its row's flag and a shop's cell by its own; the total and the
        // value keep the default colour.
        if ((column == labelColumn() && row.critical) ||
            (shop >= 0 && row.cells[static_cast<std::size_t>(shop)].critical()))
            return ArticleTableModel::criticalColour();
        return {};
    case Qt::ToolTipRole: {
        // The label of a critical row names the shops concerned, so that they can be found without
        // scrolling across the columns.
        if (column == labelColumn() && row.critical) {
            QStringList shops;
            for (std::size_t s = 0; s < row.cells.size(); ++s)
                if (row.cells[s].critical())
                    shops << m_shopNames[static_cast<qsizetype>(s)];
            return tr("Au minimum ou en dessous dans : %1").arg(shops.join(QStringLiteral(", ")));
        }
        if (shop < 0)
            return {};
        const CompanyStock::Cell& cell = row.cells[static_cast<std::size_t>(shop)];
        if (!cell.present)
            return tr("Aucune ligne de cet article dans %1").arg(m_shopNames[shop]);
        // The three texts go in through a single arg call, which replaces the markers in one pass:
        // a shop whose name holds "%2" does not disturb the rest.
        return tr("%1 · minimum %2 · prix %3 — Entrée pour ouvrir la boutique sur cet article")
            .arg(m_shopNames[shop], QString::number(cell.minimum), formatPrice(cell.price));
    }
    default:
        return {};
    }
}

QVariant CompanyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    // The alignment follows that of the cells in data(), so that a heading stands over its
    // figures.
    if (role == Qt::TextAlignmentRole)
        return section == labelColumn() ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                        : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (section == labelColumn())
        return tr("Libellé");
    if (section == totalColumn())
        return tr("Total");
    if (section == valueColumn())
        return tr("Valeur");
    return m_shopNames[shopOfColumn(section)];
}

// m_search is already in lower case, so lowering the label is enough to ignore case.
bool CompanyTableModel::matches(const CompanyStock::Row& row) const {
    return m_search.isEmpty() || row.label.toLower().contains(m_search);
}

bool CompanyTableModel::before(std::size_t a, std::size_t b) const {
    // With no column sorted on, the position in the stock decides, which is the order in which
    // labels came in.
    if (m_sortColumn < 0)
        return a < b;
    const CompanyStock::Row& left = m_stock.rows()[a];
    const CompanyStock::Row& right = m_stock.rows()[b];
    int order = 0;
    if (m_sortColumn == labelColumn()) {
        order = left.label.compare(right.label, Qt::CaseInsensitive);
    } else if (m_sortColumn == totalColumn()) {
        order = compareValues(left.total, right.total);
    } else if (m_sortColumn == valueColumn()) {
        order = compareValues(left.value, right.value);
    } else {
        // A shop without the label comes before every stock.
        const auto shop = static_cast<std::size_t>(shopOfColumn(m_sortColumn));
        const CompanyStock::Cell& l = left.cells[shop];
        const CompanyStock::Cell& r = right.cells[shop];
        // If one shop cell alone is present, the absent one is the lesser, even against a negative
        // stock: absent, -3, 0, 7 in ascending order.
        order = l.present != r.present ? (l.present ? 1 : -1) : compareValues(l.stock, r.stock);
    }
    if (order != 0)
        return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
    // Equal rows fall back on their position in both directions, so descending order is not the
    // exact mirror of ascending order. The comparison stays strict, as std::stable_sort requires.
    return a < b;
}

void CompanyTableModel::sort(int column, Qt::SortOrder order) {
    // Column -1 is accepted and brings back the order in which the labels came in.
    if (column < -1 || column >= columnCount())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views and selection models may create persistent indexes in
    // answer to it.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<std::size_t> positions;
    positions.reserve(static_cast<std::size_t>(persistent.size()));
    // Row numbers are about to change, so what each persistent index stands for is noted as a
    // position in the stock, which sorting leaves alone.
    for (const QModelIndex& index : persistent)
        positions.push_back(m_shown[static_cast<std::size_t>(index.row())]);
    std::stable_sort(m_shown.begin(), m_shown.end(),
                     [this](std::size_t a, std::size_t b) { return before(a, b); });
    // The inverse of m_shown, from position to row. If m_shown is {2, 0} out of 3 rows, rowOf is
    // {1, -1, 0}; -1 marks a row hidden by the search, which no persistent index stands for.
    std::vector<int> rowOf(m_stock.rows().size(), -1);
    for (std::size_t r = 0; r < m_shown.size(); ++r)
        rowOf[m_shown[r]] = static_cast<int>(r);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i)
        moved << index(rowOf[positions[static_cast<std::size_t>(i)]], persistent[i].column());
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CompanyTableModel::addShop(std::size_t shop, const std::vector<Article>& labelRows) {
    // The result serves as the position of the first new row: the rows from there to the end are
    // the labels this shop brought in.
    const std::size_t before = m_stock.addShop(shop, labelRows);
    // Rows already shown may have a new total and value as well as a new shop cell, so they are
    // announced whole, before the row count changes.
    if (!m_shown.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    std::vector<std::size_t> added;
    for (std::size_t position = before; position < m_stock.rows().size(); ++position)
        if (matches(m_stock.rows()[position]))
            added.push_back(position);
    // An insertion must cover at least one row, so it is skipped when the search hides the new
    // labels or there are none. With 10 rows shown and 3 added, rows 10 to 12 are announced.
    if (!added.empty()) {
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        m_shown.insert(m_shown.end(), added.begin(), added.end());
        endInsertRows();
    }
    // Both the appended rows and the changed totals can break the chosen order. Without a sort
    // column, appending has already kept the order of arrival.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

void CompanyTableModel::setSearch(const QString& text) {
    const QString search = text.trimmed().toLower();
    // An unchanged search returns early, as a reset would make the views lose their selection for
    // nothing.
    if (search == m_search)
        return;
    m_search = search;
    beginResetModel();
    reshow();
    endResetModel();
}

// Changes the rows without telling the views, so it must be called between beginResetModel and
// endResetModel. The column sorted on is kept across a search.
void CompanyTableModel::reshow() {
    m_shown.clear();
    for (std::size_t position = 0; position < m_stock.rows().size(); ++position)
        if (matches(m_stock.rows()[position]))
            m_shown.push_back(position);
    std::stable_sort(m_shown.begin(), m_shown.end(),
                     [this](std::size_t a, std::size_t b) { return before(a, b); });
}

// Adds up the rows that pass the search, hence 0 when none does.
double CompanyTableModel::shownValue() const {
    double value = 0.0;
    for (const std::size_t position : m_shown)
        value += m_stock.rows()[position].value;
    return value;
}

QString CompanyTableModel::shownTotalsText() const {
    const int count = rowCount();
    return tr("%1 %2 · Valeur %3")
        .arg(formatAmount(count), takesPlural(count) ? tr("articles") : tr("article"),
             formatAmount(shownValue()));
}
