// A transfer of stock between two shops: a sale at price 0 in the giving shop and a purchase at
// price 0 in the receiving one, both written or neither, whatever keeps the shops (two files, a
// file and a server shop through this till's journal, two shops of one server), the program
// killed in the middle or the link to the server lost included.
#include "store/StockTransfer.h"
#include "core/AppState.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ServerConnections.h"
#include "db/ShopJournal.h"
#include "db/StockDatabase.h"
#include "model/Entreprise.h"
#include "store/JournalSender.h"
#include "store/OpenShopStore.h"
#include "store/ServerShopStore.h"
#include "store/Startup.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/ServerProxy.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
const LocalDateTime kWhen = *LocalDateTime::fromParts(2024, 6, 3, 10, 15, 0, 0);

QString newKey() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

Boutique localShop(const QString& id, const QString& name) {
    Boutique shop;
    shop.id = id;
    shop.nom = name;
    shop.ville = QStringLiteral("Lyon");
    return shop;
}

Boutique serverShop(const QString& id, const QString& name, const QString& server) {
    Boutique shop = localShop(id, name);
    shop.serveur = server;
    return shop;
}

// A shop file's lines as "label|quantity|price|type", in id order.
QStringList fileLines(const QString& path) {
    return sqliteRows(path, QStringLiteral("SELECT libelle, quantite, prix, type FROM articles ORDER BY id"));
}

// "label=stock" of each row of a shop file's "Articles".
QStringList fileStock(const QString& path) {
    return sqliteRows(path, QStringLiteral("SELECT libelle || '=' || sum(quantite) FROM articles GROUP BY "
                                           "libelle ORDER BY libelle"));
}

QStringList onServer(const QString& server, const QString& sql, const std::vector<SqlValue>& values) {
    ServerConnection direct(server);
    const ServerResult result = direct.query(sql.toStdString(), values);
    QStringList out;
    for (int row = 0; row < result.rows(); ++row)
        out << QString::fromStdString(std::string(result.text(row, 0)));
    return out;
}

class StockTransferTest : public ServerShopFixture {
  protected:
    void SetUp() override {
        ServerShopFixture::SetUp();
        if (!server.isEmpty()) // the server's tables made, as a till's first connection does
            await(ServerWorker::instance().run(
                [server = server] { return serverConnection(server) != nullptr; }));
    }
};
} // namespace

TEST_F(StockTransferTest, BetweenTwoShopFilesTheStockMovesAndNoMoney) {
    const QString centre = StockDatabase::shopFilePath(QStringLiteral("centre"));
    const QString gare = StockDatabase::shopFilePath(QStringLiteral("gare"));
    writeToShopFile(QStringLiteral("centre"), {stockLine("Riz", 10, 2.0, EntryLine, 3)});
    writeToShopFile(QStringLiteral("gare"), {stockLine("RIZ ", 1, 3.0, EntryLine)});
    const Boutique from = localShop(QStringLiteral("centre"), QStringLiteral("Centre"));
    const Boutique to = localShop(QStringLiteral("gare"), QStringLiteral("Gare"));

    const TransferOutcome outcome = await(transferStock(from, to, QStringLiteral("riz"), 4, kWhen, newKey()));
    // Each shop's own spelling of the label; no money in either line; nothing waits for a server.
    EXPECT_EQ(fileLines(centre), (QStringList{"Riz|10|2.0|0", "Riz|-4|0.0|2"}));
    EXPECT_EQ(fileLines(gare), (QStringList{"RIZ |1|3.0|0", "RIZ |4|0.0|1"}));
    EXPECT_EQ(outcome.lines.sale.line.libelle, QStringLiteral("Riz"));
    EXPECT_EQ(outcome.lines.purchase.line.libelle, QStringLiteral("RIZ "));
    EXPECT_EQ(outcome.lines.sale.line.date, kWhen);
    EXPECT_TRUE(outcome.waiting.empty());
    // The label sums the lists read follow both files.
    EXPECT_EQ(sqliteRows(centre, QStringLiteral("SELECT libelle || '=' || stock FROM sommes_par_libelle")),
              QStringList{"Riz=6"});
    EXPECT_EQ(sqliteRows(gare, QStringLiteral("SELECT libelle || '=' || stock FROM sommes_par_libelle")),
              QStringList{"RIZ =5"});

    // A label new to the receiving shop comes in as it is written.
    await(transferStock(to, from, QStringLiteral("RIZ "), 5, kWhen, newKey()));
    await(transferStock(from, to, QStringLiteral("Riz"), 2, kWhen, newKey()));
    writeToShopFile(QStringLiteral("centre"), {stockLine("Sucre", 3, 1.0, PurchaseLine)});
    await(transferStock(from, to, QStringLiteral("Sucre"), 3, kWhen, newKey()));
    EXPECT_EQ(fileStock(centre), (QStringList{"Riz=9", "Sucre=0"}));
    EXPECT_EQ(fileStock(gare), (QStringList{"RIZ =2", "Sucre=3"}));
}

TEST_F(StockTransferTest, ATransferRefusedWritesNothingAnywhere) {
    const Boutique centre = localShop(QStringLiteral("centre"), QStringLiteral("Centre"));
    const Boutique gare = localShop(QStringLiteral("gare"), QStringLiteral("Gare"));
    const Boutique missing = localShop(QStringLiteral("nouvelle"), QStringLiteral("Nouvelle"));
    writeToShopFile(QStringLiteral("centre"), {stockLine("Riz", 10, 2.0, EntryLine)});
    writeToShopFile(QStringLiteral("gare"), {stockLine("Riz", 1, 2.0, EntryLine)});
    struct Case {
        const char* name;
        Boutique from, to;
        QString label;
        std::int64_t quantity;
        const char* reason;
    };
    const Case cases[] = {
        {"the same shop", centre, centre, "Riz", 1, "Choisissez une autre boutique"},
        {"nothing", centre, gare, "Riz", 0, "doit être positive"},
        {"less than nothing", centre, gare, "Riz", -2, "doit être positive"},
        {"no label", centre, gare, "  ", 1, "Choisissez l'article"},
        {"a shop without its file", missing, gare, "Riz", 1, "n'a pas de fichier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(
            awaitError(transferStock(c.from, c.to, c.label, c.quantity, kWhen, newKey())).find(c.reason),
            std::string::npos);
    }
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath(QStringLiteral("nouvelle"))));

    // Another program refuses every new line of the receiving file: the giving one keeps its stock.
    const QString gareFile = StockDatabase::shopFilePath(QStringLiteral("gare"));
    sqliteExec(gareFile, QStringLiteral("CREATE TRIGGER refus BEFORE INSERT ON articles BEGIN "
                                        "SELECT RAISE(ABORT, 'fermé pour inventaire'); END"));
    EXPECT_NE(
        awaitError(transferStock(centre, gare, "Riz", 4, kWhen, newKey())).find("fermé pour inventaire"),
        std::string::npos);
    EXPECT_EQ(fileLines(StockDatabase::shopFilePath(QStringLiteral("centre"))), QStringList{"Riz|10|2.0|0"});
    EXPECT_EQ(fileLines(gareFile), QStringList{"Riz|1|2.0|0"});
}

// The till's side of a transfer with a server shop: the line waits in this till's journal of that
// shop, written with the file's in one transaction, and is sent from there: the server away at the
// time of the transfer, it reaches the server once it answers again, stored once.
TEST_F(StockTransferTest, BetweenAFileAndAServerShopTheServerLineWaitsInTheJournalUntilTaken) {
    if (server.isEmpty())
        return;
    ServerProxy proxy(server, rootDir());
    const Boutique centre = localShop(QStringLiteral("centre"), QStringLiteral("Centre"));
    const Boutique depot = serverShop(shopId, QStringLiteral("Dépôt"), proxy.connectionString());
    writeToShopFile(QStringLiteral("centre"), {stockLine("Riz", 10, 2.0, EntryLine)});
    proxy.stop();
    const QString key = newKey();
    const TransferOutcome outcome = await(transferStock(centre, depot, QStringLiteral("Riz"), 4, kWhen, key));
    ASSERT_EQ(outcome.waiting.size(), 1u);
    EXPECT_EQ(fileStock(StockDatabase::shopFilePath(QStringLiteral("centre"))), QStringList{"Riz=6"});
    const QString journal = ShopJournal::filePath(shopId);
    EXPECT_EQ(sqliteRows(journal, QStringLiteral("SELECT cle FROM en_attente")),
              QStringList{key + ":entree:centre:Centre"});
    const auto stored = [&] {
        return onServer(server,
                        "SELECT libelle || '=' || quantite || '/' || type FROM boutiquier_lignes WHERE "
                        "boutique = $1",
                        {shopId});
    };
    EXPECT_TRUE(stored().isEmpty());
    proxy.start();
    // Sent in the background, after the pause that follows a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored().isEmpty(); }, 20000));
    EXPECT_EQ(stored(), QStringList{"Riz=4/1"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sqliteRows(journal, QStringLiteral("SELECT count(*) FROM en_attente")) == QStringList{"0"};
        },
        10000));

    // The other way: the server shop's sale waits in its journal, the file's purchase is written.
    await(transferStock(depot, centre, QStringLiteral("riz"), 1, kWhen, newKey()));
    EXPECT_EQ(fileStock(StockDatabase::shopFilePath(QStringLiteral("centre"))), QStringList{"Riz=7"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 2; }, 20000));
    EXPECT_EQ(stored(), (QStringList{"Riz=4/1", "Riz=-1/2"}));
}

// The program stopped before the server shop's line was sent: it goes at the next start, without
// the shop being opened.
TEST_F(StockTransferTest, ALineLeftInAJournalGoesAtTheNextStart) {
    if (server.isEmpty())
        return;
    ServerProxy proxy(server, rootDir());
    const Boutique centre = localShop(QStringLiteral("centre"), QStringLiteral("Centre"));
    const Boutique depot = serverShop(shopId, QStringLiteral("Dépôt"), proxy.connectionString());
    writeToShopFile(QStringLiteral("centre"), {stockLine("Riz", 10, 2.0, EntryLine)});
    proxy.stop();
    await(transferStock(centre, depot, QStringLiteral("Riz"), 4, kWhen, newKey()));
    JournalSender::stopInBackground(shopId); // the program stops
    proxy.start();
    auto company = std::make_shared<Entreprise>();
    company->boutiques = {centre, depot};
    AppState::instance().entreprise.set(company);
    await(sendWaitingJournals());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return onServer(server, "SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId}) ==
                   QStringList{"1"};
        },
        10000));
}

// The server shop open on this till (its lists shown) when a transfer puts its line in the
// journal: its lists show the line, the server takes it once, and the till's copy holds it once.
TEST_F(StockTransferTest, AnOpenServerShopsListsFollowATransferThroughItsJournal) {
    if (server.isEmpty())
        return;
    const Boutique centre = localShop(QStringLiteral("centre"), QStringLiteral("Centre"));
    const Boutique depot = serverShop(shopId, QStringLiteral("Dépôt"), server);
    writeToShopFile(QStringLiteral("centre"), {stockLine("Riz", 10, 2.0, EntryLine)});
    StockLines lines(shopId, server);
    FetchParams articles = kArticles;
    articles.shopId = shopId;
    const std::shared_ptr<StockList> list = lines.list(articles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->state() == StockList::State::Complete; }, 10000));
    await(transferStock(centre, depot, QStringLiteral("Riz"), 4, kWhen, newKey()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() == 1 && list->at(0).quantite == 4; }, 10000));
    const QString journal = ShopJournal::filePath(shopId);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return sqliteRows(journal, QStringLiteral("SELECT count(*) FROM en_attente")) ==
                       QStringList{"0"} &&
                   sqliteRows(journal, QStringLiteral("SELECT count(*) || ' ' || count(CASE WHEN id >= "
                                                      "4000000000000000000 THEN 1 END) FROM articles")) ==
                       QStringList{"1 0"}; // the server's line, no longer the one saved here
        },
        15000))
        << sqliteRows(journal, QStringLiteral("SELECT id, quantite FROM articles")).join(' ').toStdString();
    EXPECT_EQ(onServer(server, "SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId}),
              QStringList{"1"});
    EXPECT_EQ(list->at(0).quantite, 4);
    // The copy's line reads as a transfer from Centre under the server's id as under the one it had
    // here first.
    EXPECT_EQ(sqliteRows(journal, QStringLiteral("SELECT a.id = t.ligne, t.boutique, t.nom FROM articles a "
                                                 "JOIN transferts t")),
              QStringList{"1|centre|Centre"});
    FetchParams purchases = plain(PurchaseLine);
    purchases.shopId = shopId;
    const std::shared_ptr<StockList> bought = lines.list(purchases);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bought->state() == StockList::State::Complete; }, 10000));
    ASSERT_EQ(bought->rowCount(), 1);
    ASSERT_NE(bought->transferOf(bought->at(0)), nullptr);
    EXPECT_EQ(*bought->transferOf(bought->at(0)), "Centre");
}

// Two shops of one server: one transaction there. Its answer lost (the commit reached the server,
// then the link dropped), the same transfer asked again stores nothing more.
TEST_F(StockTransferTest, TwoShopsOfOneServerInOneTransactionStoredOnceWhenAskedAgain) {
    if (server.isEmpty())
        return;
    const OtherServerShop other(server);
    const QString& otherId = other.id;
    ServerProxy proxy(server, rootDir());
    const Boutique depot = serverShop(shopId, QStringLiteral("Dépôt"), proxy.connectionString());
    const Boutique gare = serverShop(otherId, QStringLiteral("Gare"), proxy.connectionString());
    await(ServerWorker::instance().run([server = server, otherId] {
        ServerStore(std::make_shared<ServerConnection>(server), otherId)
            .write(LineWrite{LineWrite::Insert, stockLine("Farine T55", 2, 1.0, EntryLine), std::nullopt},
                   {});
        return 0;
    }));
    const auto lines = [&](const QString& shop) {
        return onServer(
            server,
            "SELECT libelle || '=' || quantite || '/' || prix || '/' || type FROM boutiquier_lignes "
            "WHERE boutique = $1 ORDER BY id",
            {shop});
    };

    const TransferOutcome outcome =
        await(transferStock(depot, gare, QStringLiteral("farine t55"), 3, kWhen, newKey()));
    EXPECT_TRUE(outcome.waiting.empty());
    EXPECT_EQ(lines(shopId), QStringList{"farine t55=-3/0/2"});
    EXPECT_EQ(lines(otherId), (QStringList{"Farine T55=2/1/0", "Farine T55=3/0/1"}));

    const QString key = newKey();
    proxy.loseNextCommitAnswer();
    EXPECT_FALSE(awaitError(transferStock(depot, gare, QStringLiteral("Sel"), 1, kWhen, key)).empty());
    ASSERT_TRUE(proxy.commitAnswerLost());
    proxy.start();
    await(transferStock(depot, gare, QStringLiteral("Sel"), 1, kWhen, key));
    EXPECT_EQ(lines(shopId), (QStringList{"farine t55=-3/0/2", "Sel=-1/0/2"}));
    EXPECT_EQ(lines(otherId), (QStringList{"Farine T55=2/1/0", "Farine T55=3/0/1", "Sel=1/0/1"}));

    // The server away: refused, nothing stored.
    proxy.stop();
    EXPECT_FALSE(awaitError(transferStock(depot, gare, QStringLiteral("Sel"), 1, kWhen, newKey())).empty());
    proxy.start();
    EXPECT_EQ(lines(shopId).size(), 2);
}

// A program that writes transfers until it is killed (kill -9), run by the test below as a process
// of its own. Does nothing in a normal run.
TEST(StockTransferKilled, ChildWritesTransfersUntilKilled) {
    const QStringList job = qEnvironmentVariable("BOUTIQUIER_TRANSFER_CHILD").split(QLatin1Char('|'));
    if (job.size() < 3)
        GTEST_SKIP() << "run by StockTransferTest.KilledInTheMiddleEveryTransferHasBothLinesOrNone";
    if (job[0] == QLatin1String("server")) {
        ServerConnection connection(job.value(1));
        for (;;)
            writeTransferOnServer(
                connection, job.value(2), job.value(3),
                makeTransferLines("Riz", 1, kWhen, newKey(), {job.value(2), "De"}, {job.value(3), "Vers"}));
    }
    const TransferFile from{job[1], job[0].startsWith(QLatin1Char('j')), QStringLiteral("from"),
                            QStringLiteral("De")};
    const TransferFile to{job[2], job[0].endsWith(QLatin1Char('j')), QStringLiteral("to"),
                          QStringLiteral("Vers")};
    for (;;)
        writeTransferInFiles(from, to,
                             makeTransferLines("Riz", 1, kWhen, newKey(), {from.shopId, from.shopName},
                                               {to.shopId, to.shopName}));
}

TEST_F(StockTransferTest, KilledInTheMiddleEveryTransferHasBothLinesOrNone) {
    const auto file = [](const char* shop) { return StockDatabase::shopFilePath(QString::fromLatin1(shop)); };
    const QString journal = ShopJournal::filePath(shopId.isEmpty() ? QStringLiteral("depot") : shopId);
    // Two server shops of their own: the test's shop takes the journal's lines.
    const QString serverFrom = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString serverTo = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Cleanup {
        QString server;
        QStringList shops;
        ~Cleanup() {
            if (!server.isEmpty())
                for (const QString& shop : shops)
                    ServerConnection(server).execute("DELETE FROM boutiquier_lignes WHERE boutique = $1",
                                                     {shop});
        }
    } cleanup{server, {serverFrom, serverTo}};
    struct Case {
        const char* name;
        QString kinds;    // of the files written: f a shop's file, j a server shop's journal
        QString from, to; // the files, or the shops of one server
        bool onServer;
    };
    const Case cases[] = {
        {"two shop files", "ff", file("centre"), file("gare"), false},
        {"a file to a server shop's journal", "fj", file("halles"), journal, false},
        {"a server shop's journal to a file", "jf", journal, file("port"), false},
        {"two shops of one server", "server", serverFrom, serverTo, true},
    };
    // The files made as the program makes them.
    await(DatabaseWorker::instance().run([&] {
        for (const char* shop : {"centre", "gare", "halles", "port"})
            ConnectionFactory::instance().open(file(shop));
        ShopJournal::open(journal);
        ConnectionFactory::instance().closeAll();
        return 0;
    }));
    // The transfer lines each side holds: on a server, the transfers their keys name.
    const auto sides = [&](const Case& c) -> std::pair<QStringList, QStringList> {
        if (c.onServer) {
            const QString sql = QStringLiteral(
                "SELECT split_part(cle, ':', 1) FROM boutiquier_lignes WHERE boutique = $1 ORDER BY 1");
            return {onServer(server, sql, {c.from}), onServer(server, sql, {c.to})};
        }
        const auto count = [](const QString& path, ArticleType type) {
            return sqliteRows(path,
                              QStringLiteral("SELECT count(*) FROM articles WHERE type = %1").arg(type));
        };
        return {count(c.from, SaleLine), count(c.to, PurchaseLine)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onServer && server.isEmpty())
            continue;
        const QString job = c.kinds + "|" + (c.onServer ? server + "|" : QString()) + c.from + "|" + c.to;
        for (int round = 1; round <= 5; ++round) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("BOUTIQUIER_TRANSFER_CHILD"), job);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StockTransferKilled.ChildWritesTransfersUntilKilled")});
            ASSERT_TRUE(child.waitForStarted(10000));
            // Some transfers in, then killed at a moment of its own.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QStringList given = sides(c).first;
                    return (c.onServer ? given.size() : given.value(0).toInt()) > qsizetype{10} * round;
                },
                30000));
            QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(40)));
            child.kill(); // SIGKILL: nothing of it runs after
            ASSERT_TRUE(child.waitForFinished(10000));
            const auto [given, received] = sides(c);
            EXPECT_EQ(given, received) << "round " << round;
        }
    }
    // The journal holds one line to send per transfer, each in its copy.
    const QStringList journaled = sqliteRows(journal, QStringLiteral("SELECT count(*) FROM en_attente"));
    EXPECT_EQ(journaled, sqliteRows(journal, QStringLiteral("SELECT count(*) FROM articles")));
    if (server.isEmpty())
        return;
    // Sent to the server: each once.
    std::int64_t waiting = -1;
    auto sender = JournalSender::make(shopId, server,
                                      {[&](std::int64_t left) { waiting = left; }, {}, {}, {}}, journal);
    sender->sendNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting == 0 && !sender->isSending(); }, 60000));
    const QString count = journaled.value(0);
    EXPECT_EQ(
        onServer(server,
                 "SELECT count(*) || ' ' || count(DISTINCT cle) FROM boutiquier_lignes WHERE boutique = $1",
                 {shopId}),
        QStringList{count + " " + count});
}
