// A shop moved from its file to a server and back: every line with its id, ids never given twice,
// the record switched only once the copy is checked, nothing left behind touched. Needs the test
// cluster (BOUTIQUIER_TEST_PG).
#include "store/ShopMoves.h"

#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ShopFileBackup.h"
#include "db/ShopJournal.h"
#include "db/ShopSnapshot.h"
#include "db/StockDatabase.h"
#include "store/ShopOperations.h"
#include "store/ShopSync.h"
#include "store/Startup.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/SyncWait.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

class ShopMovesTest : public ServerShopFixture {
  protected:
    void SetUp() override {
        ServerShopFixture::SetUp();
        if (server.isEmpty())
            return;
        writeStoredEntreprise(
            QStringLiteral(
                R"({"boutiques":[{"id":"%1","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"%1"})")
                .arg(shopId));
        await(prepareStorage());
        await(loadEntreprise());
    }
    Boutique shop() { return await(loadBoutiques()).front(); }
    // Every line of the shop where its record says it is, "id|label|quantity".
    QStringList lines(const std::optional<QString>& where) {
        StockLines owner(shopId, where);
        FetchParams all;
        std::shared_ptr<StockList> list = owner.list(all);
        EXPECT_TRUE(upToDateWithServer(owner.store())); // a server shop's copy read
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->state() != StockList::State::Loading; }, 10000));
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r)
            out << QStringLiteral("%1|%2|%3")
                       .arg(*list->at(r).id)
                       .arg(list->at(r).libelle)
                       .arg(list->at(r).quantite);
        return out;
    }
};

TEST_F(ShopMovesTest, AShopGoesToTheServerAndComesBackWithEveryLineAndItsIds) {
    // A label with what the lines' stream to the server escapes: backslash, tab, line ends.
    const QString odd = QStringLiteral("Sel \\ fin\tgris\r\nbio « é » \\N");
    {
        StockLines local(shopId, std::nullopt);
        await(local.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
        await(local.insert(stockLine(odd, 3, 1, PurchaseLine)));
        const Article last = await(local.insert(stockLine("Thé", -2, 3, SaleLine)));
        await(local.remove(*last.id)); // id 3 was given: it is never given again
    }
    const QStringList before = lines(std::nullopt);
    ASSERT_EQ(before, QStringList({"2|" + odd + "|3", "1|Riz|10"}));

    const Boutique moved = await(moveShopToServer(shop(), server));
    EXPECT_EQ(moved.serveur, server);
    EXPECT_EQ(shop().serveur, server); // the stored record
    EXPECT_EQ(lines(server), before);
    EXPECT_EQ(lines(std::nullopt), before); // the file is left as it was
    {
        StockLines remote(shopId, server);
        await(remote.insert(stockLine("Café", 5, 4, EntryLine)));
        ASSERT_TRUE(upToDateWithServer(remote.store()));
        EXPECT_TRUE(lines(server).contains(QStringLiteral("4|Café|5")));
    }

    const Boutique home = await(bringShopHome(shop()));
    EXPECT_FALSE(home.serveur.has_value());
    EXPECT_FALSE(shop().serveur.has_value());
    EXPECT_EQ(lines(std::nullopt), QStringList({"4|Café|5", "2|" + odd + "|3", "1|Riz|10"}));
    // The file it had before its move is kept aside, never replaced.
    EXPECT_TRUE(QFileInfo::exists(supportDir() + QStringLiteral("/%1_avant_rapatriement.db").arg(shopId)));
    StockLines local(shopId, std::nullopt);
    EXPECT_EQ(await(local.insert(stockLine("Lait", 1, 1, EntryLine))).id, 5);
}

TEST_F(ShopMovesTest, AServerThatAlreadyHoldsTheShopsLinesIsRefusedAndNothingChanges) {
    StockLines remote(shopId, server);
    await(remote.insert(stockLine("Autre", 1, 1, EntryLine)));
    StockLines local(shopId, std::nullopt);
    await(local.insert(stockLine("Riz", 10, 2, EntryLine)));
    const std::string error = awaitError(moveShopToServer(shop(), server));
    EXPECT_NE(error.find("contient déjà des lignes"), std::string::npos) << error;
    EXPECT_FALSE(shop().serveur.has_value());
    EXPECT_EQ(lines(server), QStringList({"1|Autre|1"}));
}

TEST_F(ShopMovesTest, AServerShopsBackupIsAShopFileWithItsLinesAndIds) {
    Boutique onServer = shop();
    onServer.serveur = server;
    await(updateBoutique(onServer));
    {
        StockLines remote(shopId, server);
        await(remote.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
        const Article gone = await(remote.insert(stockLine("Sel", 3, 1, PurchaseLine)));
        await(remote.remove(*gone.id));
        await(remote.insert(stockLine("Thé", -2, 3, SaleLine)));
        ASSERT_TRUE(upToDateWithServer(remote.store()));
    }
    const QString path = await(backupServerShop(shop(), *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22)));
    EXPECT_EQ(QFileInfo(path).fileName(), "Centre_17202405_140322_backup_articles.db");
    EXPECT_EQ(QFileInfo(path).absolutePath(), downloadsDir());
    // It opens as any shop file: the same lines, the same ids, and the next id after the last given.
    auto read = [&] {
        ConnectionPtr copy = ConnectionFactory::instance().open(path);
        ShopSnapshot lines = readFileLines(*copy);
        ConnectionFactory::instance().close(path);
        return lines;
    };
    auto work = DatabaseWorker::instance().run(read);
    const ShopSnapshot copied = await(std::move(work));
    QStringList rows;
    for (const Article& line : copied.lines)
        rows << QStringLiteral("%1|%2").arg(*line.id).arg(line.libelle);
    EXPECT_EQ(rows, QStringList({"1|Riz", "3|Thé"}));
    EXPECT_EQ(copied.lastId, 3);
    EXPECT_EQ(awaitError(checkRestoreSource(path)), ""); // what "Restaurer" takes from a shop's file
    EXPECT_EQ(QDir(downloadsDir()).entryList(QDir::Files),
              QStringList{QFileInfo(path).fileName()}); // nothing else left
}

// A row of the server that does not read (written by another program) stops "Rapatrier": a move
// never drops a line, and the shop stays on its server.
TEST_F(ShopMovesTest, BringingHomeAShopWithAnUnreadableRowFailsAndChangesNothing) {
    StockLines remote(shopId, server);
    await(remote.insert(stockLine("Riz", 10, 2, EntryLine)));
    await(remote.insert(stockLine("Sel", 3, 1, PurchaseLine)));
    ASSERT_TRUE(upToDateWithServer(remote.store()));
    ServerConnection(server).execute(
        "UPDATE boutiquier_lignes SET date = 'hier' WHERE boutique = $1 AND libelle = 'Sel'", {shopId});
    Boutique onServer = shop();
    onServer.serveur = server;
    await(updateBoutique(onServer));
    const std::string error = awaitError(bringShopHome(shop()));
    EXPECT_NE(error.find("des lignes du serveur sont illisibles"), std::string::npos) << error;
    EXPECT_EQ(shop().serveur, server);
    EXPECT_EQ(ServerConnection(server)
                  .query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
                  .integer(0, 0),
              2);
}

// While this till's journal holds writes the server has not confirmed, "Rapatrier" and a restore
// of the shop are refused with the reason, and nothing changes.
TEST_F(ShopMovesTest, AShopWithWritesWaitingForTheServerIsNeitherBroughtHomeNorRestored) {
    {
        StockLines remote(shopId, server);
        await(remote.insert(stockLine("Riz", 10, 2, EntryLine)));
        ASSERT_TRUE(upToDateWithServer(remote.store()));
    }
    Boutique onServer = shop();
    onServer.serveur = server;
    await(updateBoutique(onServer));
    const QString backup = await(backupServerShop(shop(), *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22)));
    auto journaling = DatabaseWorker::instance().run([id = shopId] {
        ShopJournal::append(*ShopJournal::open(ShopJournal::filePath(id)),
                            {LineWrite::Insert, stockLine("Riz", -1, 2, SaleLine), QStringLiteral("vente")},
                            {});
    });
    await(std::move(journaling));
    for (const std::string& error :
         {awaitError(bringShopHome(shop())),
          awaitError(restoreServerShop(shop(), backup, *LocalDateTime::fromParts(2024, 5, 18, 9, 0, 0)))})
        EXPECT_NE(error.find("1 opération(s) de ce poste attendent encore le serveur"), std::string::npos)
            << error;
    EXPECT_EQ(shop().serveur, server);
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath(shopId)));
    EXPECT_EQ(ServerConnection(server)
                  .query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
                  .integer(0, 0),
              1);
}

// A till opening a shop again after another client added many lines while it was away (the
// server announcing them while the till reads its journal) takes only those: the whole shop is read
// once per till.
TEST_F(ShopMovesTest, ATillOpeningAShopAgainReadsOnlyWhatChanged) {
    {
        StockLines local(shopId, std::nullopt);
        await(local.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    }
    await(moveShopToServer(shop(), server));
    const int before = ShopSync::wholeCopiesRead();
    EXPECT_EQ(lines(server), QStringList({"1|Riz|10"}));
    EXPECT_EQ(ShopSync::wholeCopiesRead(), before + 1);
    // Listened to meanwhile by another open shop of the same server: its announcement of the
    // many lines reaches the till as it opens.
    StockLines other(QUuid::createUuid().toString(QUuid::WithoutBraces), server);
    ASSERT_TRUE(upToDateWithServer(other.store()));
    const int whole = ShopSync::wholeCopiesRead();
    ServerConnection(server).execute(
        "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) SELECT $1, 100 + "
        "g, "
        "'Sel', -1, 1, '2024-05-17T10:00:00.000', 2 FROM generate_series(1, 200) g",
        {shopId});
    StockLines owner(shopId, server);
    FetchParams all;
    std::shared_ptr<StockList> list = owner.list(all);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list->state() == StockList::State::Complete && list->rowCount() == 201; }, 10000));
    EXPECT_EQ(ShopSync::wholeCopiesRead(), whole);
}
