// A shop kept on a server, through the owner of its lines as the screens use it: lists load from the
// server on its own worker, writes come back in place, a save sent again is stored once, a server
// out of reach from the start leaves a till that sells, and a connection set up wrong is said in
// French. Needs the test cluster (BOUTIQUIER_TEST_PG).
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ServerNotifications.h"
#include "db/ShopJournal.h"
#include "db/StockStore.h"
#include "store/ServerShopStore.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/SyncWait.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

class ServerShopLinesTest : public ServerShopFixture {
  protected:
    static bool loaded(const StockList& list) {
        return QTest::qWaitFor([&] { return list.state() != StockList::State::Loading; }, 10000);
    }
    static QStringList sums(const StockList& list) {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r)
            out << QStringLiteral("%1=%2").arg(list.at(r).libelle).arg(list.at(r).quantite);
        return out;
    }
};

TEST_F(ServerShopLinesTest, ListsLoadFromTheServerAndFollowEachWriteInPlace) {
    StockLines lines(shopId, server);
    ASSERT_TRUE(lines.isOnServer());
    // The till's copy first read from the server (a save during that read is another test's).
    ASSERT_TRUE(upToDateWithServer(lines.store()));
    auto articles = lines.list(kArticles);
    auto sales = lines.list(plain(SaleLine));
    ASSERT_TRUE(loaded(*articles) && loaded(*sales));
    EXPECT_EQ(articles->state(), StockList::State::Complete);
    EXPECT_EQ(articles->rowCount(), 0);

    const Article riz = await(lines.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    await(lines.insert(stockLine("Riz", -3, 2.5, SaleLine)));
    EXPECT_EQ(sums(*articles), QStringList{"Riz=7"});
    EXPECT_EQ(sums(*sales), QStringList{"Riz=-3"});
    Article changed = riz;
    changed.quantite = 5;
    await(lines.update(changed));
    EXPECT_EQ(sums(*articles), QStringList{"Riz=2"});
    // What the lists show is what a fresh read of the server gives, once the sync sent the writes.
    ASSERT_TRUE(upToDateWithServer(lines.store()));
    EXPECT_EQ(fresh(kArticles), sums(*articles));
    await(lines.remove(*riz.id));
    EXPECT_EQ(sums(*articles), QStringList{"Riz=-3"});
}

TEST_F(ServerShopLinesTest, ASaveSentAgainWithItsKeyIsStoredOnce) {
    StockLines lines(shopId, server);
    auto sales = lines.list(plain(SaleLine));
    ASSERT_TRUE(loaded(*sales));
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Article first = await(lines.insert(stockLine("Sel", -2, 1, SaleLine), key));
    // The till did not hear back and sends it again: the same line, shown once.
    const Article again = await(lines.insert(stockLine("Sel", -2, 1, SaleLine), key));
    EXPECT_EQ(first.id, again.id);
    EXPECT_EQ(sales->rowCount(), 1);
    // Sent again once the server took it and it left the journal: still the one line.
    ASSERT_TRUE(upToDateWithServer(lines.store()));
    const Article late = await(lines.insert(stockLine("Sel", -2, 1, SaleLine), key));
    EXPECT_EQ(late.libelle, "Sel");
    EXPECT_EQ(sales->rowCount(), 1);
    EXPECT_EQ(fresh(plain(SaleLine)), QStringList{"Sel=-2"});
}

// A server out of reach from the first opening (no copy of the shop read yet): the till sells all
// the same, from its copy, which then holds only its own lines; the state says why and that the copy
// is incomplete. A connection that cannot work as it is set up (a database the server does not
// have) is said in French.
TEST_F(ServerShopLinesTest, AServerOutOfReachFromTheFirstOpeningStillSells) {
    const QString away = QStringLiteral("host=/nonexistent dbname=boutiquier user=nobody connect_timeout=2");
    {
        StockLines lines(shopId, away);
        auto sales = lines.list(plain(SaleLine));
        ASSERT_TRUE(loaded(*sales));
        EXPECT_EQ(sales->state(), StockList::State::Complete) << sales->failure().toStdString();
        const Article sold = await(lines.insert(stockLine("Riz", -2, 1.5, SaleLine)));
        EXPECT_TRUE(ShopJournal::isOfflineId(sold.id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sums(*sales) == QStringList{"Riz=-2"}; }, 5000))
            << sums(*sales).join(u',').toStdString();
        const std::shared_ptr<ShopSync> sync = lines.store()->sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sync->state().value().away(); }, 10000));
        const SyncState& state = sync->state().value();
        EXPECT_FALSE(state.copyComplete);
        EXPECT_EQ(state.waiting, 1);
        EXPECT_TRUE(state.reason.startsWith(
            QStringLiteral("connexion au serveur impossible : le serveur ne répond pas")))
            << state.reason.toStdString();
    }
    QString unknownDatabase = server;
    unknownDatabase.replace(QStringLiteral("dbname=boutiquier_test"),
                            QStringLiteral("dbname=boutiquier_inconnue"));
    ASSERT_NE(unknownDatabase, server);
    StockLines lines(shopId + QStringLiteral("-b"), unknownDatabase);
    auto articles = lines.list(kArticles);
    ASSERT_TRUE(loaded(*articles));
    EXPECT_EQ(articles->state(), StockList::State::Complete);
    const std::shared_ptr<ShopSync> sync = lines.store()->sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->state().value().away(); }, 10000));
    EXPECT_EQ(
        sync->state().value().reason,
        QStringLiteral(
            "connexion au serveur impossible : la base de données ou le compte n’existe pas sur ce serveur"));
}

TEST_F(ServerShopLinesTest, ASaleOnOneTillShowsOnTheOtherWithinASecond) {
    StockLines till(shopId, server);
    // Another copy of the program, on another computer (its copy of the shop of its own).
    StockLines office(
        std::make_shared<ServerShopStore>(shopId, server, rootDir() + QStringLiteral("/bureau.db")));
    auto articles = office.list(kArticles);
    auto sales = office.list(plain(SaleLine));
    auto entries = till.list(plain(EntryLine));
    ASSERT_TRUE(loaded(*articles) && loaded(*sales) && loaded(*entries));
    const Article riz = await(till.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    await(till.insert(stockLine("Riz", -3, 2.5, SaleLine)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sales->rowCount() == 1 && sums(*articles) == QStringList{"Riz=7"}; }, 1000))
        << sums(*articles).join(' ').toStdString();
    // A change of label and a deletion follow too.
    Article renamed = riz;
    renamed.libelle = QStringLiteral("Riz long");
    await(till.update(renamed));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return sums(*articles) == QStringList{"Riz=-3", "Riz long=10"};
        },
        1000))
        << sums(*articles).join(' ').toStdString();
    await(till.remove(*riz.id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sums(*articles) == QStringList{"Riz=-3"}; }, 1000))
        << sums(*articles).join(' ').toStdString();
    // The office's lists equal a fresh read.
    ASSERT_TRUE(upToDateWithServer(office.store()));
    EXPECT_EQ(fresh(kArticles), sums(*articles));
}

// Another client (psql, a script) writing the server's lines directly: the server announces each
// change itself, and an open list follows within a second; a statement changing many lines at once
// has the lists read again.
TEST_F(ServerShopLinesTest, ListsFollowWhatAnotherClientWritesOnTheServer) {
    StockLines till(shopId, server);
    auto articles = till.list(kArticles);
    auto sales = till.list(plain(SaleLine));
    ASSERT_TRUE(loaded(*articles) && loaded(*sales));
    // The other client writes once the till follows the server (its first connection makes the
    // tables on a server that has none yet).
    ASSERT_TRUE(upToDateWithServer(till.store()));
    ServerConnection psql(server);
    const struct {
        const char* what;
        const char* sql;
        QStringList articles;
    } steps[] = {
        {"insert",
         "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) VALUES "
         "($1, 500, 'Riz', -4, 2, '2024-05-17T10:00:00.000', 2)",
         {"Riz=-4"}},
        {"update",
         "UPDATE boutiquier_lignes SET quantite = -6, libelle = 'Riz rond' WHERE boutique = $1 AND id = 500",
         {"Riz rond=-6"}},
        {"delete", "DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id = 500", {}},
        {"many lines at once",
         "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) SELECT $1, 1000 "
         "+ n, "
         "'Sel', -1, 1, '2024-05-17T10:00:00.000', 2 FROM generate_series(1, 150) AS n",
         {"Sel=-150"}},
    };
    for (const auto& step : steps) {
        psql.execute(step.sql, {shopId});
        EXPECT_TRUE(QTest::qWaitFor([&] { return sums(*articles) == step.articles; }, 1000))
            << step.what << ": " << sums(*articles).join(' ').toStdString();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return sales->rowCount() == 150; }, 1000));
}

// A server shop left (its lists gone) is no longer listened to: its listening connection ends.
TEST_F(ServerShopLinesTest, AShopLeftIsNoLongerListenedTo) {
    auto listening = [&] {
        return await(ServerWorker::instance().run(
            [server = server] { return ServerNotifications::isListening(server); }));
    };
    {
        StockLines lines(shopId, server);
        auto sales = lines.list(plain(SaleLine));
        ASSERT_TRUE(loaded(*sales));
        EXPECT_TRUE(listening());
    }
    EXPECT_FALSE(listening());
}

// Many lines at once (a file brought in): all on the server in one transaction or none, and the
// same inserts sent again (an answer lost on the way) store nothing more.
TEST_F(ServerShopLinesTest, ManyLinesAtOnceAreAllOrNoneAndStoredOnce) {
    if (server.isEmpty())
        return;
    auto store = std::make_shared<ServerShopStore>(shopId, server);
    std::vector<LineWrite> sales;
    sales.reserve(3);
    for (int i = 0; i < 3; ++i)
        sales.push_back(LineWrite{LineWrite::Insert, stockLine("Riz", -1 - i, 2, SaleLine),
                                  QStringLiteral("import-%1").arg(i)});
    EXPECT_EQ(await(store->insertAll(sales)), 3u);
    EXPECT_EQ(await(store->insertAll(sales)), 3u);
    auto count = [&] {
        return ServerConnection(server)
            .query("SELECT count(*), sum(quantite) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
            .integer(0, 0);
    };
    EXPECT_EQ(count(), 3);

    const std::vector<LineWrite> inventory{
        LineWrite{LineWrite::Insert, stockLine("Sel", 4, 1, EntryLine), QStringLiteral("inv-1")},
        LineWrite{LineWrite::Insert, stockLine("SEL", 2, 1, EntryLine), QStringLiteral("inv-2")}};
    EXPECT_NE(awaitError(store->insertAll(inventory)).find("Ce nom existe déjà"), std::string::npos);
    EXPECT_EQ(count(), 3); // not even the first
}
