#include "screens/stock/ArticleTableModel.h"

#include "model/AmountFormat.h"
#include "ui/Theme.h"

#include <QFont>

#include <algorithm>
#include <utility>

ArticleTableModel::ArticleTableModel(std::int64_t typeCode, QObject* parent)
    : QAbstractTableModel(parent), m_typeCode(typeCode) {
    if (typeCode < 0)
        m_columns = {Status, Label, Quantity, Price, Amount};
    else
        m_columns = {Id, Label, Quantity, Price, Date, Actions};
}

ArticleTableModel::~ArticleTableModel() {
    if (m_list)
        m_list->removeListener(this);
}

void ArticleTableModel::setList(std::shared_ptr<StockList> list) {
    beginResetModel();
    if (m_list)
        m_list->removeListener(this);
    m_list = std::move(list);
    if (m_list)
        m_list->addListener(this);
    refilter();
    endResetModel();
    emit listChanged();
}

double ArticleTableModel::totalValue() const {
    return m_list ? m_list->totalValue() : 0.0;
}

bool ArticleTableModel::matches(int listRow) const {
    if (!m_labelSearch.isEmpty() &&
        !m_list->lowerLabels()[m_list->labelPosition(listRow)].contains(m_labelSearch))
        return false;
    if (m_dateSearch.isEmpty())
        return true;
    const QDate wanted = QDate::fromString(m_dateSearch, QStringLiteral("yyyy-MM-dd"));
    if (wanted.isValid())
        return m_list->dayOf(listRow) == static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(wanted));
    return m_list->at(listRow).date.date().toString(QStringLiteral("yyyy-MM-dd")).contains(m_dateSearch);
}

void ArticleTableModel::refilter() {
    m_shown.clear();
    m_showAll = m_labelSearch.isEmpty() && m_dateSearch.isEmpty();
    if (m_showAll || !m_list) {
        m_shown.shrink_to_fit();
        return;
    }
    const int count = m_list->rowCount();
    // Each distinct label is tested once.
    const std::vector<QString>& labels = m_list->lowerLabels();
    std::vector<char> labelMatches(labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
        labelMatches[i] = labels[i].contains(m_labelSearch);
    const QDate wanted = QDate::fromString(m_dateSearch, QStringLiteral("yyyy-MM-dd"));
    const std::int32_t wantedDay =
        wanted.isValid() ? static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(wanted)) : 0;
    m_shown.reserve(static_cast<size_t>(count)); // no regrowth while typing
    for (int row = 0; row < count; ++row) {
        if (!labelMatches[m_list->labelPosition(row)])
            continue;
        if (!m_dateSearch.isEmpty()) {
            const bool sameDay = wanted.isValid() ? m_list->dayOf(row) == wantedDay
                                                  : m_list->at(row)
                                                        .date.date()
                                                        .toString(QStringLiteral("yyyy-MM-dd"))
                                                        .contains(m_dateSearch);
            if (!sameDay)
                continue;
        }
        m_shown.push_back(row);
    }
}

void ArticleTableModel::applyFilters(const QString& label, const QString& date) {
    beginResetModel();
    m_labelSearch = label.toLower();
    m_dateSearch = date;
    refilter();
    endResetModel();
}

const Article& ArticleTableModel::lineAt(int row) const {
    return m_list->at(m_showAll ? row : m_shown[static_cast<size_t>(row)]);
}

int ArticleTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_list)
        return 0;
    return m_showAll ? m_list->rowCount() : static_cast<int>(m_shown.size());
}

// The list's changes, turned into the model's own rows.

void ArticleTableModel::listAboutToReset() {
    beginResetModel();
}

void ArticleTableModel::listReset() {
    refilter(); // a search typed while the rows were on their way applies to them
    endResetModel();
}

void ArticleTableModel::rowsAboutToBeInserted(int first, int last) {
    if (!filtering())
        beginInsertRows({}, first, last);
}

void ArticleTableModel::rowsInserted(int first, int last) {
    if (!filtering()) {
        endInsertRows();
        return;
    }
    // The shown rows below the new ones move down; the new ones that match come in between.
    const int count = last - first + 1;
    const auto from = std::lower_bound(m_shown.begin(), m_shown.end(), first);
    for (auto it = from; it != m_shown.end(); ++it)
        *it += count;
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
}

void ArticleTableModel::rowsAboutToBeRemoved(int first, int last) {
    if (!filtering()) {
        beginRemoveRows({}, first, last);
        return;
    }
    const auto from = std::lower_bound(m_shown.begin(), m_shown.end(), first);
    const auto to = std::upper_bound(from, m_shown.end(), last);
    if (from == to)
        return;
    const int at = static_cast<int>(from - m_shown.begin());
    beginRemoveRows({}, at, at + static_cast<int>(to - from) - 1);
    m_shown.erase(from, to);
    endRemoveRows();
}

void ArticleTableModel::rowsRemoved(int first, int last) {
    if (!filtering()) {
        endRemoveRows();
        return;
    }
    const int count = last - first + 1;
    for (auto it = std::upper_bound(m_shown.begin(), m_shown.end(), last); it != m_shown.end(); ++it)
        *it -= count;
}

void ArticleTableModel::rowChanged(int row) {
    if (!filtering()) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    const auto it = std::lower_bound(m_shown.begin(), m_shown.end(), row);
    const bool shown = it != m_shown.end() && *it == row;
    const int at = static_cast<int>(it - m_shown.begin());
    const bool match = matches(row);
    if (shown && match) {
        emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    } else if (shown) {
        beginRemoveRows({}, at, at);
        m_shown.erase(it);
        endRemoveRows();
    } else if (match) {
        beginInsertRows({}, at, at);
        m_shown.insert(it, row);
        endInsertRows();
    }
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
        if (isOverflowingSum(line.quantite))
            return QStringLiteral("⚠️ Hors limites");
        return line.quantite > line.quantite_minimale ? QStringLiteral("😄 Favorable")
                                                      : QStringLiteral("😡 Critique");
    case Id:
        return line.id ? QString::number(*line.id) : QString();
    case Label:
        return line.libelle;
    case Quantity:
        if (m_typeCode < 0 && isOverflowingSum(line.quantite))
            return line.quantite > 0 ? QStringLiteral("> 9,2 × 10¹⁸") : QStringLiteral("< −9,2 × 10¹⁸");
        return QString::number(shownQuantity(line.quantite, m_typeCode == SaleLine));
    case Price:
        return formatDecimal(line.prix);
    case Date:
        return line.date.date().toString(QStringLiteral("yyyy-MM-dd"));
    case Amount:
        return formatAmount(static_cast<double>(line.quantite) * line.prix);
    case Actions:
        return QString();
    }
    return QString();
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
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    default:
        return {};
    }
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column column = columnKind(section);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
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
        case Actions:
            return QStringLiteral("Actions");
        }
    }
    if (role == Qt::FontRole && section == columnCount() - 1) {
        QFont bold(QString::fromLatin1(Theme::textFont));
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}
