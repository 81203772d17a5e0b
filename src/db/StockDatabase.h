#pragma once

#include "core/ProcessInstance.h"

#include "db/Connection.h"
#include "db/DatabaseWorker.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The one holder of the open shop's connection. Lives on the user-interface thread; the
// connections themselves live on the database worker.
class StockDatabase final {
  public:
    static StockDatabase& instance();

    // The open connection of the shop `shopId`, opening it or switching to it as needed. The
    // caller says which shop: a task that ends after the user has left a shop still acts on it.
    // `deferLabelSums`: the shop's lists are read through it (see ConnectionFactory::open); without
    // it, the connection has its label sums.
    QCoro::Task<ConnectionPtr> database(QString shopId, bool deferLabelSums = false);
    // Closes the held connection and every other connection the factory keeps for that file.
    QCoro::Task<> closeDatabase();
    // Closes every connection to a shop's file, held or not (before its file is replaced).
    QCoro::Task<> closeShopConnections(QString shopId);
    // Creates the database file of a shop that has just been added.
    static QCoro::Task<> createShopDatabase(QString shopId);

    // The shop's database file in the support directory. An id that is no shop ("0", empty) or
    // that could name a file elsewhere ("/", "\\", "..", characters a file name cannot hold) is
    // refused with a French message: nothing is ever created outside the folder.
    static QString shopFilePath(const QString& shopId);

    std::optional<QString> heldShopId() const { return m_shopId; }

  private:
    friend class ProcessInstance<StockDatabase>;
    StockDatabase() = default;
    ConnectionPtr m_connection;
    std::optional<QString> m_shopId;
};
