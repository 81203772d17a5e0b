#pragma once

#include "db/ServerQueries.h"
#include "support/PreparedServer.h"

#include <QStringList>

// A prepared database (PreparedServer) with the owner's login account the administrator's step
// makes: it may make roles, is a member of the owner role, and gives the tills' role to the accounts
// it makes. The accounts a test makes go at the end with it (roles belong to the whole cluster).
template <typename Base> class OwnerAccount : public PreparedServer<Base> {
  protected:
    void SetUp() override {
        PreparedServer<Base>::SetUp();
        if (this->server.isEmpty())
            return;
        owner = QStringLiteral("gerant_") + this->till.mid(QStringLiteral("caisse_").size());
        this->admin->execute("CREATE ROLE " + owner.toStdString() +
                             " LOGIN CREATEROLE IN ROLE boutiquier_proprietaire");
        this->admin->execute("GRANT boutiquier_caisses TO " + owner.toStdString() + " WITH ADMIN OPTION");
    }
    void TearDown() override {
        PreparedServer<Base>::TearDown();
        if (!this->server.isEmpty()) {
            ServerConnection cluster(this->server);
            for (const QString& role : made + QStringList{owner})
                cluster.execute("DROP ROLE IF EXISTS " + role.toStdString());
        }
    }
    QString ownerServer() const { return this->onDatabase() + QStringLiteral(" user=") + owner; }
    // The owner's connection, the tables checked as the program's first connection checks them.
    std::shared_ptr<ServerConnection> ownerConnection() const {
        auto connection = std::make_shared<ServerConnection>(ownerServer());
        prepareServerDatabase(*connection);
        return connection;
    }
    // A name for an account the test makes, dropped at the end.
    QString accountName(const QString& stem) {
        made << stem + QStringLiteral("_") + owner.mid(QStringLiteral("gerant_").size());
        return made.back();
    }

    QString owner;
    QStringList made;
};
