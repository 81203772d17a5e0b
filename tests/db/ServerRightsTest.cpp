// The administrator's step on a server and what a till's account may do after it: write the lines
// of the shops it is given (each change traced with its account), read the history, and nothing a
// till does not do: no schema change, no trigger turned off, no table emptied, no history written,
// no other shop's lines. An account with the owner's rights is told apart. Needs the test cluster;
// each test has a database and till accounts of its own (roles belong to the whole cluster).
#include "db/ServerRights.h"
#include "db/ServerConnection.h"
#include "db/ServerHistory.h"
#include "db/ServerQueries.h"
#include "db/StockStore.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/CompanyStock.h"
#include "store/ShopSync.h"
#include "support/Await.h"
#include "support/PreparedServer.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
using ServerRightsTest = PreparedServer<TempSupportDir>;
// The real window of a till whose account is `till`.
class ServerRightsWindowTest : public PreparedServer<GuiFixture> {
  protected:
    // Starts the window on the server shop `shopId` and gives its screen.
    ShopScreen* openTillOn(const QString& shopId) {
        startWith(
            QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"Épicerie %1","ville":"Lyon","serveur":"%2"}],)"
                           R"("selectedBoutiqueId":"%1"})")
                .arg(shopId, tillServer()));
        EXPECT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
        return find<ShopScreen>("shopScreen");
    }
};
} // namespace

// A till writes, changes and deletes its shop's lines: each change and deletion is in the history
// with its account, which it reads; the window's account of the administrator says it has the
// owner's rights, the till's does not.
TEST_F(ServerRightsTest, ATillWritesItsShopsLinesAndEachChangeIsTracedWithItsAccount) {
    if (server.isEmpty())
        return;
    const auto connection = tillConnection();
    EXPECT_FALSE(connection->ownerRights);
    prepareServerDatabase(*admin);
    EXPECT_TRUE(admin->ownerRights);

    Article riz = write(*connection, QStringLiteral("nord"), LineWrite::Insert,
                        stockLine("Riz", 10, 2.5, EntryLine, 3));
    riz.quantite = 7;
    write(*connection, QStringLiteral("nord"), LineWrite::Update, riz);
    write(*connection, QStringLiteral("nord"), LineWrite::Delete, riz);
    QStringList seen;
    for (const ShopHistory::Entry& entry :
         ServerHistory::read(*connection, QStringLiteral("nord"), {}).entries)
        seen << QStringLiteral("%1 %2 %3").arg(entry.kind).arg(entry.before.quantite).arg(entry.account);
    EXPECT_EQ(seen.size(), 2);
    for (const QString& expected : {QStringLiteral("10 ") + till, QStringLiteral("7 ") + till})
        EXPECT_TRUE(seen.filter(expected).size() == 1) << seen.join(" ; ").toStdString();
    EXPECT_TRUE(ServerHistory::read(*connection, QStringLiteral("nord"), {}).integrity.whole);
}

// What a till may not do, each refused by the server; another shop's lines are neither read nor
// changed.
TEST_F(ServerRightsTest, ATillCanDoNothingMoreThanATillDoes) {
    if (server.isEmpty())
        return;
    write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine));
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Thé", 5, 1.0, EntryLine));
    const auto connection = tillConnection();
    const char* const refused[] = {
        "CREATE TABLE boutiquier_autre (a integer)",
        "DROP TABLE boutiquier_historique",
        "ALTER TABLE boutiquier_lignes ADD COLUMN x integer",
        "ALTER TABLE boutiquier_lignes DISABLE TRIGGER ALL",
        "ALTER TABLE boutiquier_lignes DISABLE TRIGGER boutiquier_historique_suppression",
        "SET session_replication_role = replica",
        "TRUNCATE boutiquier_lignes",
        "TRUNCATE boutiquier_historique",
        "CREATE OR REPLACE FUNCTION boutiquier_noter_historique() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RETURN NULL; END $$",
        "INSERT INTO boutiquier_historique (boutique, ligne, sorte, libelle, quantite, prix, date, type, "
        "quantite_minimale, moment, poste, compte, empreinte) VALUES ('nord', 1, 'suppression', 'x', 1, 1, "
        "'2024-05-17', 0, 0, now(), 'x', 'x', 'x')",
        "UPDATE boutiquier_historique SET quantite = 0",
        "DELETE FROM boutiquier_historique",
        "UPDATE boutiquier_sommes SET somme = 0",
        "INSERT INTO boutiquier_acces (caisse, boutique) VALUES (current_user, '*')",
        "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date) VALUES ('sud', 99, "
        "'Riz', 1, 1, '2024-05-17')",
        "UPDATE boutiquier_lignes SET boutique = 'sud' WHERE boutique = 'nord'",
    };
    for (const char* statement : refused) {
        SCOPED_TRACE(statement);
        try {
            connection->execute(statement);
            ADD_FAILURE() << "not refused";
        } catch (const ServerError& error) {
            EXPECT_EQ(error.sqlState(), "42501") << error.what();
        }
    }
    // The other shop's lines are not there for this till: nothing read, nothing changed.
    EXPECT_EQ(
        connection->query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = 'sud'").integer(0, 0), 0);
    EXPECT_EQ(connection->execute("UPDATE boutiquier_lignes SET quantite = 0 WHERE boutique = 'sud'"), 0);
    EXPECT_EQ(connection->execute("DELETE FROM boutiquier_lignes WHERE boutique = 'sud'"), 0);
    EXPECT_EQ(
        connection->query("SELECT count(*) FROM boutiquier_sommes WHERE boutique = 'sud'").integer(0, 0), 0);
    EXPECT_EQ(admin->query("SELECT quantite FROM boutiquier_lignes WHERE boutique = 'sud'").integer(0, 0), 5);
    EXPECT_EQ(connection->query("SELECT count(*) FROM boutiquier_lignes").integer(0, 0), 1);
    // Made again, the step changes nothing a till relies on.
    prepareServerForTills(*admin);
    EXPECT_EQ(tillConnection()->query("SELECT count(*) FROM boutiquier_lignes").integer(0, 0), 1);
}

// A server the former version prepared (its deletions noted without their keys) is brought up to
// date by the next connection with the owner's rights: a till's deletions still go (the function
// that notes them keeps the owner's rights), the key of a deleted line stays taken (its insert sent
// again writes nothing and says so with the id the line had), and a till reads the keys of its own
// shops' deletions only.
TEST_F(ServerRightsTest, TheOwnersConnectionMakesTheDeletionsKeepTheirKeysAndATillReadsItsOwn) {
    if (server.isEmpty())
        return;
    admin->execute("DROP INDEX boutiquier_retraits_cle");
    admin->execute("ALTER TABLE boutiquier_retraits DROP COLUMN cle");
    admin->execute(
        "CREATE OR REPLACE FUNCTION boutiquier_noter_retraits() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN INSERT INTO boutiquier_retraits (boutique, id) SELECT boutique, id FROM anciennes; "
        "RETURN NULL; END $$");
    ServerRights::prepare(*admin); // as the former administrator's step left it
    auto saved = [&](ServerConnection& writer, const QString& shop, const QString& key) {
        return writeServerLine(writer, shop, {LineWrite::Insert, stockLine("Sel", -1, 1.0, SaleLine), key},
                               {});
    };
    {
        // Before the owner connects, a till of this version saves and deletes as before.
        const auto before = tillConnection();
        const QString former = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const WriteOutcome made = saved(*before, QStringLiteral("nord"), former);
        ASSERT_TRUE(made.written);
        EXPECT_TRUE(saved(*before, QStringLiteral("nord"), former).written); // the same save: stored once
        writeServerLine(*before, QStringLiteral("nord"), {LineWrite::Delete, *made.written, std::nullopt},
                        {});
        EXPECT_EQ(before->query("SELECT count(*) FROM boutiquier_lignes").integer(0, 0), 0);
    }
    prepareServerDatabase(*admin);
    const auto connection = tillConnection();

    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const WriteOutcome first = saved(*connection, QStringLiteral("nord"), key);
    ASSERT_TRUE(first.written);
    writeServerLine(*connection, QStringLiteral("nord"), {LineWrite::Delete, *first.written, std::nullopt},
                    {});
    const WriteOutcome again = saved(*connection, QStringLiteral("nord"), key);
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.changedRows, 0);
    EXPECT_EQ(again.deletedSince, first.written->id);
    EXPECT_EQ(connection->query("SELECT count(*) FROM boutiquier_lignes").integer(0, 0), 0);
    const std::string deletedKeys = "SELECT count(*) FROM boutiquier_retraits WHERE cle = $1";
    EXPECT_EQ(connection->query(deletedKeys, {key}).integer(0, 0), 1);
    // Another shop's deletion: its key is not there for this till.
    const QString otherKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const WriteOutcome other = saved(*admin, QStringLiteral("sud"), otherKey);
    writeServerLine(*admin, QStringLiteral("sud"), {LineWrite::Delete, *other.written, std::nullopt}, {});
    EXPECT_EQ(admin->query(deletedKeys, {otherKey}).integer(0, 0), 1);
    EXPECT_EQ(connection->query(deletedKeys, {otherKey}).integer(0, 0), 0);
}

// A shop not given to the till's account: the company view says so instead of reading it empty;
// once the administrator gives it, it reads.
TEST_F(ServerRightsTest, AShopNotGivenToTheTillIsSaidSoInsteadOfReadEmpty) {
    if (server.isEmpty())
        return;
    write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine));
    Boutique sud;
    sud.id = QStringLiteral("sud");
    sud.nom = QStringLiteral("Sud");
    sud.serveur = tillServer();
    try {
        await(readShopStock(sud));
        ADD_FAILURE() << "read as if it were given";
    } catch (const ServerError& refused) {
        EXPECT_TRUE(QString::fromUtf8(refused.what()).contains(QStringLiteral("n’est pas donnée")))
            << refused.what();
    }
    admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'sud')", {till});
    EXPECT_EQ(await(readShopStock(sud)).rows.lines.size(), 1u);
}

// Shops read together for the company view: the one not given to the till's account among given
// ones is said so, the others read as each reads alone.
TEST_F(ServerRightsTest, AShopNotGivenAmongShopsReadTogetherIsSaidSoTheOthersRead) {
    if (server.isEmpty())
        return;
    admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'est')", {till});
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Riz", 10, 2.5, EntryLine, 3));
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Riz", -4, 2.5, SaleLine));
    write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine));
    write(*admin, QStringLiteral("est"), LineWrite::Insert, stockLine("Thé", 2, 4.0, PurchaseLine));
    std::vector<Boutique> shops;
    for (const char* id : {"nord", "sud", "est"})
        shops.push_back(Boutique{id, id, "Lyon", tillServer()});
    const std::vector<ShopStockRead> reads = await(readServerShopsStock(shops));
    ASSERT_EQ(reads.size(), 3u);
    ASSERT_TRUE(reads[1].failure);
    try {
        std::rethrow_exception(reads[1].failure);
    } catch (const ServerError& refused) {
        EXPECT_TRUE(QString::fromUtf8(refused.what()).contains(QStringLiteral("« sud » n’est pas donnée")))
            << refused.what();
        EXPECT_EQ(refused.sqlState(), "42501");
    }
    for (const std::size_t given : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(given);
        ASSERT_FALSE(reads[given].failure);
        const ShopStockRead alone = await(readShopStock(shops[given]));
        EXPECT_EQ(reads[given].rows.lines, alone.rows.lines);
        EXPECT_EQ(reads[given].rows.orderIds, alone.rows.orderIds);
        EXPECT_EQ(reads[given].rows.lines.size(), 1u);
    }
    // Every shop given ("*"): every one reads.
    admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, '*')", {till});
    const std::vector<ShopStockRead> all = await(readServerShopsStock(shops));
    ASSERT_FALSE(all[1].failure);
    EXPECT_EQ(all[1].rows.lines.size(), 1u);
}

// The owner may still empty the lines' table at once (TRUNCATE): each line it held is in its shop's
// history as a deletion, by the owner's account, and the history stays whole.
TEST_F(ServerRightsTest, TheLinesTheOwnerEmptiesAtOnceAreInTheHistory) {
    if (server.isEmpty())
        return;
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Riz", 10, 2.5, EntryLine));
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Riz", -4, 2.5, SaleLine));
    write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine));
    admin->execute("TRUNCATE boutiquier_lignes");
    const auto connection = tillConnection();
    const ShopHistory::Read read = ServerHistory::read(*connection, QStringLiteral("nord"), {});
    QStringList seen;
    for (const ShopHistory::Entry& entry : read.entries)
        seen << QStringLiteral("%1 %2 %3").arg(entry.kind, entry.before.libelle).arg(entry.before.quantite);
    seen.sort();
    EXPECT_EQ(seen, QStringList({QStringLiteral("%1 Riz -4").arg(QString::fromUtf8(ShopHistory::kDeleted)),
                                 QStringLiteral("%1 Riz 10").arg(QString::fromUtf8(ShopHistory::kDeleted))}));
    EXPECT_TRUE(read.integrity.whole);
    EXPECT_EQ(ServerHistory::read(*admin, QStringLiteral("sud"), {}).entries.size(), 1u);
}

// Before the administrator's step every account owns what it made: the window says so. The step,
// made by the program's command line, gives the tables to the owner role; a server it cannot reach
// is said, and the exit status says it failed.
TEST_F(ServerRightsTest, OnADatabaseNotPreparedEveryAccountHasTheOwnersRightsUntilTheStep) {
    if (server.isEmpty())
        return;
    const QString fresh = database + QStringLiteral("_neuve");
    ServerConnection(server).execute("CREATE DATABASE " + fresh.toStdString());
    const QString onFresh = server + QStringLiteral(" dbname=") + fresh;
    {
        ServerConnection connection(onFresh);
        prepareServerDatabase(connection);
        EXPECT_TRUE(connection.ownerRights);
        EXPECT_FALSE(ServerRights::rightsOf(connection).prepared);
    }
    struct Case {
        QString connection;
        int status;
        const char* said;
    };
    for (const Case& c : {Case{onFresh, 0, "✅ Serveur préparé"},
                          Case{onFresh + QStringLiteral(" port=1"), 1, "❌ Serveur non préparé"}}) {
        QProcess program;
        program.start(QStringLiteral(BOUTIQUIER_PROGRAM), {QStringLiteral("--preparer-serveur"), c.connection,
                                                           QStringLiteral("--compte-proprietaire"), owner});
        program.write("mot de passe\n"); // the owner's account's, asked once
        program.closeWriteChannel();
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError())
                        .contains(QString::fromUtf8(c.said)));
    }
    {
        ServerConnection connection(onFresh);
        EXPECT_TRUE(ServerRights::rightsOf(connection).prepared);
    }
    ServerConnection(server).execute("DROP DATABASE " + fresh.toStdString() + " WITH (FORCE)");
    EXPECT_TRUE(ServerRights::ownerRightsText().contains(QStringLiteral("--preparer-serveur")));
}

// The real window of a till whose account has a till's rights: the shop opens, a line typed is
// saved on the server, and nothing says the till could change the tables.
TEST_F(ServerRightsWindowTest, ATillsWindowSavesOnTheServerAndSaysNothingOfOwnersRights) {
    if (server.isEmpty())
        return;
    ShopScreen* screen = openTillOn(QStringLiteral("nord"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::shared_ptr<ShopSync> sync = ShopSync::openFor(QStringLiteral("nord"));
            return sync && sync->state().value().phase == SyncState::Phase::UpToDate;
        },
        15000));
    screen->tabBar()->setCurrentIndex(1);
    ArticleListView* list = screen->currentList();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 10000));
    int typed = 0;
    const QStringList texts{"Riz", "10", "2", "20"};
    for (const char* name : {"labelFieldEdit", "quantityFieldEdit", "minimumFieldEdit", "priceFieldEdit"})
        type(list->findChild<QLineEdit*>(QString::fromLatin1(name)), texts[typed++]);
    click(list->findChild<QPushButton*>(QStringLiteral("saveButton")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return admin->query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = 'nord'")
                       .integer(0, 0) == 1;
        },
        15000));
    EXPECT_FALSE(screen->findChild<QLabel*>("ownerRightsNote")->isVisible());
}

// The window of a till on a shop its account is not given says why its lists are empty.
TEST_F(ServerRightsWindowTest, ATillsWindowOnAShopNotGivenSaysSo) {
    if (server.isEmpty())
        return;
    ShopScreen* screen = openTillOn(QStringLiteral("sud"));
    ASSERT_NE(screen, nullptr);
    auto* note = screen->findChild<QLabel*>("ownerRightsNote");
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }, 15000));
    // Named as the till names it, in a sentence.
    EXPECT_TRUE(
        note->text().startsWith(QStringLiteral("⚠️ La boutique « Épicerie sud » n’est pas donnée")))
        << note->text().toStdString();
}
