#pragma once

#include "db/ServerAccounts.h"

#include <QAbstractTableModel>
#include <QString>

#include <map>
#include <vector>

// The rows of "Postes et droits": one per till's account, with whether it may log in, the shops it is
// given (by their names) and what its tills last said of their copies.
class TillAccountsModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Name, Login, Shops, Tills, Waiting, ToReview, ColumnCount };
    // The account's name, in every column.
    static constexpr int kAccountRole = Qt::UserRole + 1;

    explicit TillAccountsModel(QObject* parent = nullptr);

    // The accounts and the names of the server's shops, by id.
    void setAccounts(std::vector<ServerAccounts::Account> accounts, std::map<QString, QString> shopNames);
    const std::vector<ServerAccounts::Account>& accounts() const { return m_accounts; }
    // The row of the account `name`, or -1.
    int rowOf(const QString& name) const;
    // A shop's name as the page shows it ("Toutes les boutiques" for "*", its id when it has none).
    QString shopName(const QString& shopId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QString tillsText(const ServerAccounts::Account& account) const;
    QString tillsDetails(const ServerAccounts::Account& account) const;

    std::vector<ServerAccounts::Account> m_accounts;
    std::map<QString, QString> m_shopNames;
};
