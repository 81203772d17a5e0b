// What changed in a server shop since a point, whoever wrote it: this program or another client
// (psql), a transaction still running when the point was taken included. The cluster is shared
// with the tests running beside: their transactions may hold a point back, so a line may be read
// again (as it is then), never missed. Needs the test cluster
// (BOUTIQUIER_TEST_PG).
#include "db/ServerChanges.h"

#include "db/ServerQueries.h"
#include "support/ShopLists.h"
#include "support/TestServer.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
class ServerChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::optional<QString> cluster = testServer();
        if (!cluster)
            return;
        server = *cluster;
        till = std::make_unique<ServerConnection>(server);
        prepareServerDatabase(*till);
        psql = std::make_unique<ServerConnection>(server);
        shopId = QStringLiteral("changes-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override {
        if (till)
            till->execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
    }
    std::int64_t save(const QString& label, std::int64_t quantity) {
        return *writeServerLine(*till, shopId,
                                {LineWrite::Insert, stockLine(label, quantity, 1, SaleLine), {}}, {})
                    .written->id;
    }
    void insertByPsql(std::int64_t id, const char* label) {
        psql->execute(
            "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) VALUES "
            "($1, $2, $3, -1, 1, '2024-05-17T10:00:00.000', 2)",
            {shopId, id, QString::fromUtf8(label)});
    }
    static QStringList described(const ServerChanges::Changes& changes) {
        QStringList out;
        std::vector<std::int64_t> deleted = changes.deleted;
        std::sort(deleted.begin(), deleted.end());
        for (const std::int64_t id : deleted)
            out << QStringLiteral("-%1").arg(id);
        for (const Article& line : changes.lines)
            out << QStringLiteral("%1 %2=%3").arg(*line.id).arg(line.libelle).arg(line.quantite);
        return out;
    }

    QString server, shopId;
    std::unique_ptr<ServerConnection> till, psql;
};
} // namespace

TEST_F(ServerChangesTest, WhatEveryWriterChangedSinceAPointAndNothingElse) {
    if (server.isEmpty())
        return;
    const std::int64_t riz = save("Riz", -1), sel = save("Sel", -2), the = save("Thé", -3);
    const std::int64_t start = ServerChanges::currentPoint(*till);

    // This program changes one line and deletes one; another client adds one, changes one and
    // deletes one of its own.
    Article changed = stockLine("Riz", -5, 1, SaleLine);
    changed.id = riz;
    writeServerLine(*till, shopId, {LineWrite::Update, changed, {}}, {});
    Article gone;
    gone.id = sel;
    writeServerLine(*till, shopId, {LineWrite::Delete, gone, {}}, {});
    insertByPsql(the + 10, "Café");
    insertByPsql(the + 11, "Sucre");
    psql->execute("UPDATE boutiquier_lignes SET quantite = -9 WHERE boutique = $1 AND id = $2",
                  {shopId, the});
    psql->execute("DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id = $2", {shopId, the + 11});
    // Another shop's writes are not this shop's changes.
    psql->execute("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) VALUES "
                  "($1, 1, 'Riz', 1, 1, '2024-05-17T10:00:00.000', 0)",
                  {shopId + QStringLiteral("-autre")});
    psql->execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId + QStringLiteral("-autre")});

    const ServerChanges::Changes changes = readServerChangesSince(*till, shopId, start);
    EXPECT_FALSE(changes.everything);
    EXPECT_EQ(described(changes),
              QStringList({QStringLiteral("-%1").arg(sel), QStringLiteral("-%1").arg(the + 11),
                           QStringLiteral("%1 Riz=-5").arg(riz), QStringLiteral("%1 Thé=-9").arg(the),
                           QStringLiteral("%1 Café=-1").arg(the + 10)}));
    // From the next point on, nothing more.
    // From the next point on, nothing new. (A transaction of another test still running when the
    // point was taken holds it back: what is read again is then the lines as they are, which
    // changes nothing.)
    const ServerChanges::Changes again = readServerChangesSince(*till, shopId, changes.point);
    for (const QString& line : described(again))
        EXPECT_TRUE(described(changes).contains(line)) << line.toStdString();
}

// A write begun before a read and committed after it is taken by the next read: the point never
// passes a transaction still running.
TEST_F(ServerChangesTest, AWriteCommittedAfterAReadIsInTheNextRead) {
    if (server.isEmpty())
        return;
    save("Riz", -1);
    const std::int64_t start = ServerChanges::currentPoint(*till);
    psql->execute("BEGIN");
    insertByPsql(1000, "Lent");
    const std::int64_t quick = save("Vite", -2); // committed while the other still runs
    const ServerChanges::Changes first = readServerChangesSince(*till, shopId, start);
    EXPECT_TRUE(described(first).contains(QStringLiteral("%1 Vite=-2").arg(quick)));
    EXPECT_FALSE(described(first).contains(QStringLiteral("1000 Lent=-1")));
    psql->execute("COMMIT");
    const ServerChanges::Changes second = readServerChangesSince(*till, shopId, first.point);
    EXPECT_TRUE(described(second).contains(QStringLiteral("1000 Lent=-1")))
        << described(second).join(u',').toStdString();
}

// A shop whose every line went (moved off the server, emptied by a script), or a point the server
// never reached (a server made again): the whole shop is to be read again.
TEST_F(ServerChangesTest, AShopEmptiedOrAServerMadeAgainAsksForAWholeRead) {
    if (server.isEmpty())
        return;
    save("Riz", -1);
    const std::int64_t start = ServerChanges::currentPoint(*till);
    EXPECT_TRUE(readServerChangesSince(*till, shopId, start + 1'000'000'000).everything);
    EXPECT_FALSE(readServerChangesSince(*till, shopId, start).everything);
    psql->execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
    EXPECT_TRUE(readServerChangesSince(*till, shopId, start).everything);
}
