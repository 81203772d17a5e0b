#include "screens/server/TillAccountsModel.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace {
// "17/05 14:03" this year, "17/05/2024 14:03" before.
QString syncedText(std::int64_t seconds) {
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const bool thisYear = when.date().year() == QDate::currentDate().year();
    return QLocale().toString(when,
                              thisYear ? QStringLiteral("dd/MM HH:mm") : QStringLiteral("dd/MM/yyyy HH:mm"));
}
} // namespace

TillAccountsModel::TillAccountsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TillAccountsModel::setAccounts(std::vector<ServerAccounts::Account> accounts,
                                    std::map<QString, QString> shopNames) {
    beginResetModel();
    m_accounts = std::move(accounts);
    m_shopNames = std::move(shopNames);
    endResetModel();
}

int TillAccountsModel::rowOf(const QString& name) const {
    for (std::size_t row = 0; row < m_accounts.size(); ++row)
        if (m_accounts[row].name == name)
            return static_cast<int>(row);
    return -1;
}

QString TillAccountsModel::shopName(const QString& shopId) const {
    if (shopId == QLatin1String(ServerAccounts::kEveryShop))
        return tr("Toutes les boutiques");
    const auto found = m_shopNames.find(shopId);
    return found == m_shopNames.end() || found->second.isEmpty() ? shopId : found->second;
}

int TillAccountsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_accounts.size());
}

int TillAccountsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TillAccountsModel::tillsText(const ServerAccounts::Account& account) const {
    if (account.tills.empty())
        return tr("aucun pour l’instant");
    // Each till once, with its latest sync over its shops.
    std::map<QString, std::int64_t> latest;
    for (const ServerAccounts::TillReport& till : account.tills)
        latest[till.till] = std::max(latest[till.till], till.syncedAt);
    QStringList parts;
    for (const auto& [till, seconds] : latest)
        parts << tr("%1 (%2)").arg(till, syncedText(seconds));
    return parts.join(QStringLiteral(", "));
}

QString TillAccountsModel::tillsDetails(const ServerAccounts::Account& account) const {
    QStringList lines;
    for (const ServerAccounts::TillReport& till : account.tills)
        lines << tr("%1 — %2 : synchronisé le %3, %4 en attente, %5 à vérifier")
                     .arg(till.till, shopName(till.shopId), syncedText(till.syncedAt))
                     .arg(till.waiting)
                     .arg(till.toReview);
    return lines.join(QLatin1Char('\n'));
}

QVariant TillAccountsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const ServerAccounts::Account& account = m_accounts[static_cast<std::size_t>(index.row())];
    if (role == kAccountRole)
        return account.name;
    std::int64_t waiting = 0, toReview = 0;
    for (const ServerAccounts::TillReport& till : account.tills) {
        waiting += till.waiting;
        toReview += till.toReview;
    }
    if (role == Qt::ToolTipRole && index.column() == Tills && !account.tills.empty())
        return tillsDetails(account);
    if (role == Qt::ToolTipRole && index.column() == Shops)
        return data(index, Qt::DisplayRole);
    if (role == Qt::TextAlignmentRole && (index.column() == Waiting || index.column() == ToReview))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Name:
        return account.name;
    case Login:
        return account.canLogIn ? tr("Oui") : tr("Désactivé");
    case Shops: {
        if (account.shops.empty())
            return tr("aucune");
        QStringList names;
        for (const QString& shop : account.shops)
            names << shopName(shop);
        return names.join(QStringLiteral(", "));
    }
    case Tills:
        return tillsText(account);
    case Waiting:
        return QLocale().toString(static_cast<qlonglong>(waiting));
    case ToReview:
        return QLocale().toString(static_cast<qlonglong>(toReview));
    default:
        return {};
    }
}

QVariant TillAccountsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Each title over its cells: the counts on the right, the texts on the left.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (section == Waiting || section == ToReview ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == Tills)
        return tr("Chaque poste du compte, et quand il s’est synchronisé pour la dernière fois");
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("Compte");
    case Login:
        return tr("Connexion");
    case Shops:
        return tr("Boutiques données");
    case Tills:
        return tr("Postes");
    case Waiting:
        return tr("En attente");
    case ToReview:
        return tr("À vérifier");
    default:
        return {};
    }
}
