#pragma once

#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "support/TempSupportDir.h"
#include "support/TestServer.h"

#include <QTest>
#include <QUuid>

// A test on the PostgreSQL test cluster with a shop of its own (the server is shared by the tests
// running at once); its lines there go at the end.
class ServerShopFixture : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        const std::optional<QString> cluster = testServer();
        if (!cluster)
            return;
        server = *cluster;
        shopId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override {
        if (!server.isEmpty()) {
            EXPECT_TRUE(
                QTest::qWaitFor([] { return ServerWorker::instance().pendingAnswers() == 0; }, 10000));
            ServerConnection(server).execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
        }
        TempSupportDir::TearDown();
    }

    QString server;
    QString shopId;
};
