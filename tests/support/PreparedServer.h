#pragma once

#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/StockStore.h"
#include "support/ServerShopFixture.h"

#include <QUuid>

// A database of the test's own on the test cluster, prepared by the administrator's step, with a
// till's account of its own given the shop "nord" (databases and roles belong to the whole
// cluster: both go at the end).
template <typename Base> class PreparedServer : public OnTestServer<Base> {
  protected:
    void SetUp() override {
        OnTestServer<Base>::SetUp();
        if (this->server.isEmpty())
            return;
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
        database = QStringLiteral("boutiquier_droits_") + suffix;
        till = QStringLiteral("caisse_") + suffix;
        owner = QStringLiteral("gerant_") + suffix;
        ServerConnection(this->server).execute("CREATE DATABASE " + database.toStdString());
        admin = std::make_shared<ServerConnection>(onDatabase());
        prepareServerForTills(*admin);
        admin->execute("CREATE ROLE " + till.toStdString() + " LOGIN IN ROLE boutiquier_caisses");
        admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'nord')", {till});
    }
    void TearDown() override {
        OnTestServer<Base>::TearDown();
        if (!this->server.isEmpty()) {
            admin.reset();
            ServerConnection cluster(this->server);
            cluster.execute("DROP DATABASE IF EXISTS " + database.toStdString() + " WITH (FORCE)");
            cluster.execute("DROP ROLE IF EXISTS " + till.toStdString());
            cluster.execute("DROP ROLE IF EXISTS " + owner.toStdString());
        }
    }
    QString onDatabase() const { return this->server + QStringLiteral(" dbname=") + database; }
    QString tillServer() const { return onDatabase() + QStringLiteral(" user=") + till; }
    // A till's connection, the tables checked as a till's first connection checks them.
    std::shared_ptr<ServerConnection> tillConnection() const {
        auto connection = std::make_shared<ServerConnection>(tillServer());
        prepareServerDatabase(*connection);
        return connection;
    }
    static Article write(ServerConnection& connection, const QString& shop, LineWrite::Kind kind,
                         Article line) {
        auto shared = std::shared_ptr<ServerConnection>(&connection, [](ServerConnection*) {});
        const WriteOutcome outcome = ServerStore(shared, shop).write(LineWrite{kind, line, std::nullopt}, {});
        return outcome.written ? *outcome.written : line;
    }

    QString database, till, owner; // owner: the shop owner's login account the step makes
    std::shared_ptr<ServerConnection> admin;
};
