#include "screens/home/ServerShopsModel.h"

#include "model/LocalDateTime.h"

#include <QLocale>

#include <algorithm>

ServerShopsModel::ServerShopsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ServerShopsModel::setShops(const QString& server, const std::vector<ServerDirectory::Shop>& shops,
                                const QSet<QString>& here) {
    beginResetModel();
    m_server = server;
    m_rows.clear();
    for (const ServerDirectory::Shop& shop : shops)
        if (!shop.removed)
            m_rows.push_back({shop, here.contains(shop.id)});
    endResetModel();
}

void ServerShopsModel::clear() {
    beginResetModel();
    m_server.clear();
    m_rows.clear();
    endResetModel();
}

bool ServerShopsModel::isHere(int row) const {
    return row >= 0 && row < rowCount() && m_rows[static_cast<std::size_t>(row)].here;
}

std::optional<Boutique> ServerShopsModel::joinable(int row) const {
    if (row < 0 || row >= rowCount() || isHere(row))
        return std::nullopt;
    const ServerDirectory::Shop& shop = m_rows[static_cast<std::size_t>(row)].shop;
    // A shop whose lines are older than the server's list of names: named after its id until a till
    // that has it names it.
    return Boutique{shop.id, shop.nom.isEmpty() ? shop.id : shop.nom, shop.ville, m_server};
}

int ServerShopsModel::joinableCount() const {
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return !r.here; }));
}

int ServerShopsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ServerShopsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ServerShopsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case Name: {
            const QString name = row.shop.nom.isEmpty() ? tr("(sans nom) %1").arg(row.shop.id) : row.shop.nom;
            return row.here ? tr("%1 — déjà sur ce poste").arg(name) : name;
        }
        case Town:
            return row.shop.ville;
        case Lines:
            return QLocale(QLocale::French).toString(static_cast<qlonglong>(row.shop.lines));
        case NewestLine: {
            const std::optional<LocalDateTime> date = LocalDateTime::parseIso(row.shop.newestLineDate);
            return date ? LocalDateTime::dayText(date->date()) : tr("aucune ligne");
        }
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == Lines)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && row.here)
        return tr("Cette boutique est déjà sur ce poste");
    return {};
}

QVariant ServerShopsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Each title over its cells: the count on the right, the texts on the left.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::Alignment((section == Lines ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("Boutique");
    case Town:
        return tr("Ville");
    case Lines:
        return tr("Lignes");
    case NewestLine:
        return tr("Dernière ligne");
    default:
        return {};
    }
}

Qt::ItemFlags ServerShopsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A shop this till has already is read, not picked.
    return isHere(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
