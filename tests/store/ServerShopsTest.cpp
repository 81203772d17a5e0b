// Two tills of one company on one server: the owner's till makes a shop there and sells; a second
// till lists the server's shops as its join dialog does, joins that shop by its own id and reads its
// lines; a rename on one till reaches the other's record; the company's other shops are found; a
// shop removed from the server says so and keeps the till's refused write to review. Needs the test
// cluster; each test has a database and a till's account of its own.
#include "store/ServerShops.h"
#include "core/ProcessInstance.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerAuthority.h"
#include "db/ServerConnections.h"
#include "db/ServerNotifications.h"
#include "screens/home/ServerShopsModel.h"
#include "store/PreferencesStore.h"
#include "store/ServerShopStore.h"
#include "store/ShopMoves.h"
#include "store/ShopOperations.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/PreparedServer.h"
#include "support/ShopLists.h"
#include "support/SyncWait.h"
#include "support/TestTlsServer.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// One till's copy of a server shop: its journal in a folder of its own.
struct Till {
    Till(const QString& shopId, const QString& server, const QString& folder) {
        QDir().mkpath(folder);
        store = std::make_shared<ServerShopStore>(shopId, server, folder + QStringLiteral("/journal.db"));
        lines = std::make_unique<StockLines>(store);
    }
    const SyncState& state() const { return store->sync()->state().value(); }
    std::shared_ptr<ServerShopStore> store;
    std::unique_ptr<StockLines> lines;
};

QStringList labelsOf(const std::vector<Article>& lines) {
    QStringList out;
    for (const Article& line : lines)
        out << QStringLiteral("%1=%2").arg(line.libelle).arg(line.quantite);
    out.sort();
    return out;
}

class ServerShopsTest : public PreparedServer<TempSupportDir> {
  protected:
    void TearDown() override {
        if (!server.isEmpty()) {
            await(ServerWorker::instance().run([] {
                ServerNotifications::closeListeners();
                closeServerConnections();
            }));
            await(DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); }));
        }
        PreparedServer<TempSupportDir>::TearDown();
    }
    // This process goes on as another till: preferences of its own, holding `jsonText`.
    void becomeAnotherTill(const QString& jsonText) {
        ProcessInstance<OpenedPreferences>::reset();
        QFile::remove(preferencesPath() + QStringLiteral(".copie"));
        writeStoredEntreprise(jsonText);
    }
    // The owner's till makes shop "Sud" on the server and sells from it; the owner gives it to the
    // till's account.
    Boutique ownerMakesAShop() {
        const Boutique made =
            await(addBoutique(QStringLiteral("Sud"), QStringLiteral("Marseille"), onDatabase()));
        Till a(made.id, onDatabase(), rootDir() + QStringLiteral("/caisse-a"));
        await(a.lines->insert(stockLine("Riz", 10, 2.0, EntryLine)));
        await(a.lines->insert(stockLine("Riz", -3, 2.5, SaleLine)));
        EXPECT_TRUE(upToDateWithServer(a.store));
        admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, $2)", {till, made.id});
        return made;
    }
    static std::vector<Article> copyOf(Till& till) {
        EXPECT_TRUE(upToDateWithServer(till.store));
        return await(till.store->fetch(plain(EntryLine))).lines;
    }
};
} // namespace

TEST_F(ServerShopsTest, ASecondTillListsTheServersShopsJoinsOneAndReadsItsLines) {
    if (server.isEmpty())
        return;
    const Boutique made = ownerMakesAShop();
    becomeAnotherTill(QStringLiteral(R"({"boutiques":[{"id":"ici","nom":"Ici","ville":""}]})"));

    // Till B lists the shops its account may open, as its join dialog shows them.
    ServerShopsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setShops(tillServer(), await(readServerShops(tillServer())), {QStringLiteral("ici")});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, ServerShopsModel::Name)).toString(), QStringLiteral("Sud"));
    EXPECT_EQ(model.data(model.index(0, ServerShopsModel::Town)).toString(), QStringLiteral("Marseille"));
    EXPECT_EQ(model.data(model.index(0, ServerShopsModel::Lines)).toString(), QStringLiteral("2"));
    EXPECT_EQ(model.data(model.index(0, ServerShopsModel::NewestLine)).toString(),
              QStringLiteral("17/05/2024"));
    const std::optional<Boutique> picked = model.joinable(0);
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (Boutique{made.id, QStringLiteral("Sud"), QStringLiteral("Marseille"), tillServer()}));

    // Joined once, however many times it is asked.
    EXPECT_TRUE(await(joinBoutique(*picked)));
    EXPECT_FALSE(await(joinBoutique(*picked)));
    std::vector<Boutique> stored = await(loadBoutiques());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.back(), *picked);

    // Listed again, the shop is marked as this till's and cannot be picked twice.
    QSet<QString> here;
    for (const Boutique& shop : stored)
        here.insert(shop.id);
    model.setShops(tillServer(), await(readServerShops(tillServer())), here);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.isHere(0));
    EXPECT_FALSE(model.joinable(0));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsSelectable));

    // Its copy on till B holds till A's lines.
    Till b(made.id, tillServer(), rootDir() + QStringLiteral("/caisse-b"));
    EXPECT_EQ(labelsOf(copyOf(b)), QStringList{QStringLiteral("Riz=10")});
    EXPECT_EQ(labelsOf(await(b.store->fetch(plain(SaleLine))).lines), QStringList{QStringLiteral("Riz=-3")});
}

// The second till on another machine: over TCP, its link encrypted and the server's certificate
// checked against the authority it keeps; it lists, joins, reads the owner's lines and sells, and
// every connection of its account to the server is an encrypted one.
TEST_F(ServerShopsTest, ASecondTillOverTlsJoinsTheShopAndEveryConnectionOfItsIsEncrypted) {
    if (server.isEmpty())
        return;
    const std::optional<TestTlsServer> tls = testTlsServer();
    if (!tls)
        return;
    const Boutique made = ownerMakesAShop();
    becomeAnotherTill(QStringLiteral(R"({"boutiques":[]})"));
    const QString overTls =
        tls->connection + QStringLiteral(" dbname=") + database + QStringLiteral(" user=") + till;
    ServerAuthority::store(overTls, tls->authority);

    const std::vector<ServerDirectory::Shop> listed = await(readServerShops(overTls));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().nom, QStringLiteral("Sud"));
    EXPECT_TRUE(await(joinBoutique(Boutique{made.id, listed.front().nom, listed.front().ville, overTls})));
    Till b(made.id, overTls, rootDir() + QStringLiteral("/caisse-b"));
    EXPECT_EQ(labelsOf(copyOf(b)), QStringList{QStringLiteral("Riz=10")});
    await(b.lines->insert(stockLine("Riz", -2, 2.5, SaleLine)));
    ASSERT_TRUE(upToDateWithServer(b.store));
    EXPECT_EQ(admin->query("SELECT sum(quantite) FROM boutiquier_lignes WHERE boutique = $1", {made.id})
                  .integer(0, 0),
              5);
    const ServerResult links = admin->query("SELECT count(*), count(*) FILTER (WHERE s.ssl) FROM "
                                            "pg_stat_activity a JOIN pg_stat_ssl s USING (pid) "
                                            "WHERE a.usename = $1",
                                            {till});
    EXPECT_GT(links.integer(0, 0), 0);
    EXPECT_EQ(links.integer(0, 1), links.integer(0, 0));
}

// A change the till's copy cannot take for another reason than the server away (here the till's
// account no longer allowed to read the lines) is said in its state, never only in the log, and goes
// once a read works again, the change taken then.
TEST_F(ServerShopsTest, AChangeTheCopyCannotTakeIsSaidUntilItIsTaken) {
    if (server.isEmpty())
        return;
    const Boutique made = ownerMakesAShop();
    Till b(made.id, tillServer(), rootDir() + QStringLiteral("/caisse-b"));
    ASSERT_TRUE(upToDateWithServer(b.store));
    EXPECT_TRUE(b.state().copyFault.isEmpty());
    admin->execute("REVOKE SELECT ON boutiquier_lignes FROM boutiquier_caisses");
    write(*admin, made.id, LineWrite::Insert, stockLine("Sel", 4, 1.0, EntryLine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.state().copyFault.isEmpty(); }, 10000));
    EXPECT_FALSE(b.state().away());
    admin->execute("GRANT SELECT ON boutiquier_lignes TO boutiquier_caisses");
    write(*admin, made.id, LineWrite::Insert, stockLine("Thé", 2, 1.0, EntryLine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.state().copyFault.isEmpty(); }, 10000))
        << b.state().copyFault.toStdString();
    EXPECT_EQ(labelsOf(copyOf(b)), (QStringList{"Riz=10", "Sel=4", "Thé=2"}));
}

// A shop made on a server is named there; made again under the same name, the second is said.
TEST_F(ServerShopsTest, AShopMadeOnAServerIsNamedThereAndASecondOfTheSameNameIsSaid) {
    if (server.isEmpty())
        return;
    const AddedBoutique first =
        await(addBoutiqueAndCheckName(QStringLiteral("Épicerie"), QStringLiteral("Lyon"), onDatabase()));
    EXPECT_FALSE(first.sameNameElsewhere);
    const AddedBoutique second = await(addBoutiqueAndCheckName(QStringLiteral("épicerie"), {}, onDatabase()));
    EXPECT_TRUE(second.sameNameElsewhere);
    const std::optional<ServerDirectory::Shop> named = ServerDirectory::find(*admin, first.boutique.id);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->nom, QStringLiteral("Épicerie"));
    EXPECT_EQ(named->ville, QStringLiteral("Lyon"));

    // A till's account may not make a shop: refused in French, nothing stored.
    const std::size_t before = await(loadBoutiques()).size();
    const std::string refused = awaitError(addBoutique(QStringLiteral("Caisse"), {}, tillServer()));
    EXPECT_NE(refused.find("Postes et droits"), std::string::npos) << refused;
    EXPECT_EQ(await(loadBoutiques()).size(), before);

    // Nor rename one it is not given: refused, the record kept as it was.
    const Boutique heldByTill{first.boutique.id, QStringLiteral("Épicerie"), QStringLiteral("Lyon"),
                              tillServer()};
    await(updateBoutique(heldByTill)); // the same shop, through the till's account
    Boutique renamed = heldByTill;
    renamed.nom = QStringLiteral("Autre nom");
    const std::string renaming = awaitError(updateBoutique(renamed));
    EXPECT_NE(renaming.find("Postes et droits"), std::string::npos) << renaming;
    EXPECT_EQ(await(loadBoutiques()).front(), heldByTill);
    EXPECT_EQ(ServerDirectory::find(*admin, first.boutique.id)->nom, QStringLiteral("Épicerie"));
}

// A rename on one till reaches the server, then the other till's record when it follows the
// server's names; a shop the server holds unnamed takes this till's name; a removed shop is said.
TEST_F(ServerShopsTest, ARenameOnOneTillReachesTheOthersRecord) {
    if (server.isEmpty())
        return;
    const Boutique made = ownerMakesAShop();
    Boutique renamed = made;
    renamed.nom = QStringLiteral("Sud-Ouest");
    renamed.ville = QStringLiteral("Toulouse");
    await(updateBoutique(renamed));
    EXPECT_EQ(ServerDirectory::find(*admin, made.id)->nom, QStringLiteral("Sud-Ouest"));

    // Shop "nord": lines older than the server's list of names.
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Thé", 5, 1.0, EntryLine));
    becomeAnotherTill(
        QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"Sud","ville":"Marseille","serveur":"%2"},)"
                       R"({"id":"nord","nom":"Nord","ville":"Lille","serveur":"%2"},)"
                       R"({"id":"ici","nom":"Ici","ville":""}]})")
            .arg(made.id, tillServer()));
    FollowedNames followed = await(followServerNames(await(loadBoutiques())));
    EXPECT_TRUE(followed.renamed);
    EXPECT_TRUE(followed.removed.isEmpty());
    std::vector<Boutique> stored = await(loadBoutiques());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0],
              (Boutique{made.id, QStringLiteral("Sud-Ouest"), QStringLiteral("Toulouse"), tillServer()}));
    EXPECT_EQ(followed.shops, stored);
    EXPECT_EQ(ServerDirectory::find(*admin, QStringLiteral("nord"))->nom, QStringLiteral("Nord"));

    // Followed again, nothing changes; removed on the server, the shop is said removed.
    EXPECT_FALSE(await(followServerNames(stored)).renamed);
    ServerDirectory::markRemoved(*admin, made.id);
    followed = await(followServerNames(stored));
    EXPECT_EQ(followed.removed, QSet<QString>{made.id});
}

// "Toute l'entreprise" finds the shops of this till's servers it does not have, removed ones left
// out; an account given none finds none.
TEST_F(ServerShopsTest, TheShopsOfTheServerNotOnThisTillAreFound) {
    if (server.isEmpty())
        return;
    const Boutique kept = await(addBoutique(QStringLiteral("Centre"), {}, onDatabase()));
    const Boutique other = await(addBoutique(QStringLiteral("Gare"), QStringLiteral("Nantes"), onDatabase()));
    const Boutique gone = await(addBoutique(QStringLiteral("Ancienne"), {}, onDatabase()));
    ServerDirectory::markRemoved(*admin, gone.id);
    const std::vector<Boutique> here{kept, Boutique{QStringLiteral("ici"), QStringLiteral("Ici"), {}}};
    EXPECT_EQ(await(serverShopsNotHere(here)),
              (std::vector<Boutique>{
                  Boutique{other.id, QStringLiteral("Gare"), QStringLiteral("Nantes"), onDatabase()}}));
    // The till's account is given no shop that has lines or a name.
    EXPECT_TRUE(await(readServerShops(tillServer())).empty());
    EXPECT_TRUE(await(serverShopsNotHere(
                          {Boutique{QStringLiteral("nord"), QStringLiteral("Nord"), {}, tillServer()}}))
                    .empty());
}

// What cannot be listed says what to do.
TEST_F(ServerShopsTest, AServerThatCannotBeListedSaysWhatToDo) {
    if (server.isEmpty())
        return;
    const QString empty = database + QStringLiteral("_vide");
    ServerConnection(server).execute("CREATE DATABASE " + empty.toStdString());
    const QString caisse = qEnvironmentVariable("BOUTIQUIER_TEST_PG_CAISSE");
    struct Case {
        QString server;
        QString password;
        const char* said;
    };
    std::vector<Case> cases{
        {server + QStringLiteral(" dbname=") + empty,
         {},
         "ce serveur ne tient aucune boutique de Boutiquier"},
        {server + QStringLiteral(" dbname=") + empty + QStringLiteral(" user=") + till,
         {},
         "ce serveur ne tient aucune boutique de Boutiquier"},
    };
    // An account that is neither the owner nor a till of this server.
    const QString stranger = till + QStringLiteral("_x");
    ServerConnection(server).execute("CREATE ROLE " + stranger.toStdString() + " LOGIN");
    cases.push_back({onDatabase() + QStringLiteral(" user=") + stranger,
                     {},
                     "ce compte n’a pas le droit de lire les boutiques"});
    if (!caisse.isEmpty())
        cases.push_back(
            {caisse, QStringLiteral("pas le bon"), "le serveur refuse ce compte ou ce mot de passe"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        const std::string said = awaitError(readServerShops(c.server, c.password));
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    ServerConnection(server).execute("DROP DATABASE " + empty.toStdString() + " WITH (FORCE)");
    ServerConnection(onDatabase()).execute("DROP OWNED BY " + stranger.toStdString());
    ServerConnection(server).execute("DROP ROLE " + stranger.toStdString());
}

// A shop removed from the server while a till has it open: the till's next write is refused and
// kept to review, and the till says the shop was removed.
TEST_F(ServerShopsTest, AShopRemovedWhileOpenIsSaidAndItsRefusedWriteKeptToReview) {
    if (server.isEmpty())
        return;
    const Boutique made = ownerMakesAShop();
    Till b(made.id, tillServer(), rootDir() + QStringLiteral("/caisse-b"));
    ASSERT_TRUE(upToDateWithServer(b.store));
    EXPECT_TRUE(b.state().refusal.isEmpty());
    ServerDirectory::markRemoved(*admin, made.id);
    await(b.lines->insert(stockLine("Pâtes", 4, 1.0, EntryLine)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.state().toReview == 1; }, 10000)) << b.state().toReview;
    EXPECT_EQ(b.state().waiting, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.state().removal.isEmpty(); }, 10000));
    EXPECT_TRUE(
        b.state().removal.startsWith(QStringLiteral("La boutique « Sud » a été supprimée du serveur")))
        << b.state().removal.toStdString();
    EXPECT_TRUE(b.state().refusal.isEmpty()) << b.state().refusal.toStdString();
    const std::vector<WriteToReview> review = await(b.store->sync()->toReview());
    ASSERT_EQ(review.size(), 1u);
    EXPECT_NE(review.front().reason.indexOf(QStringLiteral("supprimée du serveur")), -1)
        << review.front().reason.toStdString();

    // Opened again later, the shop says it at once.
    Till again(made.id, tillServer(), rootDir() + QStringLiteral("/caisse-c"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.state().removal.isEmpty(); }, 10000));
    EXPECT_TRUE(again.state().removal.contains(QStringLiteral("supprimée du serveur")));
}

// A shop of this till moved to the server is named there: the other tills find it to join it.
TEST_F(ServerShopsTest, AShopMovedToTheServerIsNamedThere) {
    if (server.isEmpty())
        return;
    const Boutique local = await(addBoutique(QStringLiteral("Marché"), QStringLiteral("Quimper")));
    EXPECT_FALSE(ServerDirectory::find(*admin, local.id));
    const Boutique moved = await(moveShopToServer(local, onDatabase()));
    const std::optional<ServerDirectory::Shop> named = ServerDirectory::find(*admin, moved.id);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->nom, QStringLiteral("Marché"));
    EXPECT_EQ(named->ville, QStringLiteral("Quimper"));
    EXPECT_EQ(await(loadBoutiques()).back().serveur, onDatabase());
}

// A till whose account may not read the server's list of shops (a server prepared otherwise) still
// keeps its copy: the list is only what it says of a shop removed.
TEST_F(ServerShopsTest, ATillThatCannotReadTheListOfShopsStillKeepsItsCopy) {
    if (server.isEmpty())
        return;
    const Boutique made = ownerMakesAShop();
    admin->execute("REVOKE ALL ON boutiquier_boutiques FROM boutiquier_caisses");
    Till b(made.id, tillServer(), rootDir() + QStringLiteral("/caisse-b"));
    EXPECT_EQ(labelsOf(copyOf(b)), QStringList{QStringLiteral("Riz=10")});
    EXPECT_TRUE(b.state().refusal.isEmpty()) << b.state().refusal.toStdString();
    EXPECT_TRUE(b.state().removal.isEmpty()) << b.state().removal.toStdString();
}
