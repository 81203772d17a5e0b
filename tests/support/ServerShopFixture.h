#pragma once

#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/StockStore.h"
#include "support/GuiFixture.h"
#include "support/TempSupportDir.h"
#include "support/TestServer.h"

#include <QStringList>
#include <QTest>
#include <QUuid>

// A test on the PostgreSQL test cluster with a shop id of its own (the server is shared by the
// tests running at once); its lines there go at the end. Without a cluster `server` stays empty
// and the test returns from SetUp.
template <typename Base> class OnTestServer : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        const std::optional<QString> cluster = testServer();
        if (!cluster)
            return;
        server = *cluster;
        shopId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override {
        if (!server.isEmpty()) {
            // Nothing of a shop's sync still on its way (a chain of jobs hands over from one worker to
            // the other on this thread: both idle at once means it ended).
            EXPECT_TRUE(QTest::qWaitFor(
                [] {
                    return ServerWorker::instance().pendingAnswers() == 0 &&
                           DatabaseWorker::instance().pendingAnswers() == 0;
                },
                10000));
            // A test that never wrote to the cluster's own database leaves it as it found it: its
            // tables may not be made yet on a fresh cluster.
            ServerConnection cluster(server);
            if (cluster.query("SELECT to_regclass('boutiquier_lignes') IS NOT NULL").text(0, 0) == "t")
                cluster.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
        }
        Base::TearDown();
    }

    // What a fresh read of the server gives for `params`, "label=quantity" per row.
    QStringList fresh(FetchParams params) const {
        params.shopId = shopId;
        QStringList out;
        for (const Article& line :
             ServerStore(std::make_shared<ServerConnection>(server), shopId).fetch(params).lines)
            out << QStringLiteral("%1=%2").arg(line.libelle).arg(line.quantite);
        return out;
    }

    QString server;
    QString shopId;
};

// A second shop of the test's own on the test cluster (a transfer's other side): its lines there go
// when it does.
struct OtherServerShop {
    explicit OtherServerShop(QString onServer) : server(std::move(onServer)) {}
    ~OtherServerShop() {
        ServerConnection(server).execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {id});
    }
    OtherServerShop(const OtherServerShop&) = delete;
    OtherServerShop& operator=(const OtherServerShop&) = delete;

    QString server;
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

using ServerShopFixture = OnTestServer<TempSupportDir>;
// The same with the real window.
using ServerGuiFixture = OnTestServer<GuiFixture>;
