// A till that keeps selling while its server shop's server is away: saves go into the till's
// journal and show at once, outlive a restart, and reach the server once each when it is back; two
// tills through a link that keeps breaking end with every write once on the server and lists equal
// to a fresh read. Needs the test cluster (BOUTIQUIER_TEST_PG).
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/JournalReplay.h"
#include "db/ServerConnections.h"
#include "db/ServerNotifications.h"
#include "db/ServerQueries.h"
#include "db/StockStore.h"
#include "model/Json.h"
#include "store/JournalSender.h"
#include "store/PreferencesStore.h"
#include "store/ServerShopStore.h"
#include "store/StockLines.h"
#include "store/StockTransfer.h"
#include "support/Await.h"
#include "support/CopyHold.h"
#include "support/ServerProxy.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <set>

namespace {
// One till: its link to the server through a proxy of its own, its journal in a folder of its own.
struct Till {
    Till(const QString& server, const QString& folder, const QString& shop)
        : proxy(std::make_unique<ServerProxy>(server, folder)),
          journalPath(folder + QStringLiteral("/journal.db")), shopId(shop) {
        open();
    }
    void open() {
        store = std::make_shared<ServerShopStore>(shopId, proxy->connectionString(), journalPath);
        lines = std::make_unique<StockLines>(store);
    }
    void close() {
        lines.reset();
        store.reset();
    }
    const SyncState& state() const { return store->sync()->state().value(); }
    void retry() const { store->sync()->retryNow(); }

    std::unique_ptr<ServerProxy> proxy;
    QString journalPath;
    QString shopId;
    std::shared_ptr<ServerShopStore> store;
    std::unique_ptr<StockLines> lines;
};

class OfflineTillTest : public ServerShopFixture {
  protected:
    void SetUp() override {
        ServerShopFixture::SetUp();
        if (server.isEmpty())
            return;
        ShopSync::copyPieceLines = 2; // the copy read in several pieces
        ServerConnection direct(server);
        prepareServerDatabase(direct);
    }
    void TearDown() override {
        tills.clear();
        if (!server.isEmpty()) {
            await(ServerWorker::instance().run([] {
                ServerNotifications::closeListeners();
                closeServerConnections();
            }));
            await(DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); }));
        }
        ShopSync::copyPieceLines = ShopSync::kCopyPieceLines;
        ServerShopFixture::TearDown();
    }
    Till& addTill() {
        const QString folder = rootDir() + QStringLiteral("/caisse-%1").arg(tills.size() + 1);
        QDir().mkpath(folder);
        tills.push_back(std::make_unique<Till>(server, folder, shopId));
        return *tills.back();
    }
    // The copy is filled from the server once the shop is open, then follows the announcements:
    // wait until it holds `count` lines.
    static bool copied(Till& till, std::int64_t count) {
        return QTest::qWaitFor(
            [&] {
                return await(DatabaseWorker::instance().run([path = till.journalPath, count] {
                    ConnectionPtr journal = ShopJournal::open(path);
                    FetchParams all;
                    all.shopId = QStringLiteral("shop");
                    return ShopJournal::copyFilled(*journal) &&
                           static_cast<std::int64_t>(SqliteStore(journal).fetch(all).lines.size()) == count;
                }));
            },
            10000);
    }
    // The till's writes are on the server and its copy holds what the server announced.
    static bool upToDate(const Till& till, int milliseconds = 15000) {
        return QTest::qWaitFor([&] { return till.state().phase == SyncState::Phase::UpToDate; },
                               milliseconds);
    }
    static bool away(const Till& till) {
        return QTest::qWaitFor([&] { return till.state().away(); }, 30000);
    }
    // The server's id of the line of `label` (the one the till saved under an offline id).
    std::int64_t serverId(const QString& label) {
        return onServer(
                   QStringLiteral("SELECT id FROM boutiquier_lignes WHERE boutique = $1 AND libelle = '%1'")
                       .arg(label))
            .front()
            .toLongLong();
    }
    static bool loaded(const StockList& list) {
        return QTest::qWaitFor([&] { return list.state() == StockList::State::Complete; }, 10000);
    }
    static QStringList rows(const StockList& list) {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r)
            out << QStringLiteral("%1=%2").arg(list.at(r).libelle).arg(list.at(r).quantite);
        return out;
    }
    QStringList onServer(const QString& sql) {
        QStringList out;
        ServerConnection direct(server);
        const ServerResult result = direct.query(sql.toStdString(), {shopId});
        for (int row = 0; row < result.rows(); ++row)
            out << QString::fromStdString(std::string(result.text(row, 0)));
        return out;
    }
    // One write of till `t` (its labels "T<t>-…"): a sale, a change or a deletion of one of its own
    // lines as its sales list shows it now; `expected` (label → quantity) follows what it was told.
    // `changedLabels`: the labels of lines a change was made to; `retired`: those a till deleted that
    // their own till no longer touches.
    static void tillWrites(std::size_t t, Till& till, const StockList& sales, std::mt19937& random,
                           std::map<QString, std::int64_t>& expected, int& made, const std::string& where,
                           std::set<QString>* changedLabels = nullptr,
                           const std::set<QString>* retired = nullptr) {
        const auto choice = random() % 4;
        std::optional<Article> own;
        if (choice > 1 && sales.state() == StockList::State::Complete && sales.rowCount() > 0) {
            const Article& row = sales.at(static_cast<int>(random() % sales.rowCount()));
            if (row.libelle.startsWith(QStringLiteral("T%1-").arg(t)) &&
                !(retired && retired->contains(row.libelle)))
                own = row;
        }
        try {
            if (!own) {
                const QString label = QStringLiteral("T%1-%2").arg(t).arg(++made);
                await(till.lines->insert(stockLine(label, -1, 2.5, SaleLine)));
                expected[label] = -1;
            } else if (choice == 2) {
                Article changed = *own;
                changed.quantite -= 1;
                if (changedLabels)
                    changedLabels->insert(own->libelle);
                await(till.lines->update(changed));
                expected[own->libelle] = changed.quantite;
            } else {
                await(till.lines->remove(*own->id));
                expected.erase(own->libelle);
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << where << ", till " << t << ": " << error.what();
        }
    }
    // The server's sales are `expected`, each once.
    void expectSalesOnServer(const std::map<QString, std::int64_t>& expected) {
        QStringList wanted;
        for (const auto& [label, quantity] : expected)
            wanted << QStringLiteral("%1=%2").arg(label).arg(quantity);
        EXPECT_EQ(onServer("SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1 "
                           "AND type = 2 ORDER BY libelle COLLATE \"C\""),
                  wanted);
    }

    std::vector<std::unique_ptr<Till>> tills;
};
} // namespace

// Pull the network, keep selling (a sale, its change, a deletion), quit, start again with the
// server still away, plug it back: every write is on the server once and the marks are gone.
TEST_F(OfflineTillTest, SalesMadeOfflineOutliveARestartAndReachTheServerOnce) {
    if (server.isEmpty())
        return;
    Till& till = addTill();
    auto articles = till.lines->list(kArticles);
    auto sales = till.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*articles) && loaded(*sales));
    await(till.lines->insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    const Article sel = await(till.lines->insert(stockLine("Sel", -1, 1, SaleLine)));
    ASSERT_TRUE(copied(till, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*sales) == QStringList{"Sel=-1"}; }, 5000));

    // A line this till just changed on the server is in the copy at once: changed again offline, it
    // is no conflict.
    Article more = sel;
    more.quantite = -4;
    more = await(till.lines->update(more));
    ASSERT_TRUE(upToDate(till));
    till.proxy->stop();
    more.quantite = -1;
    await(till.lines->update(more));
    const Article sale = await(till.lines->insert(stockLine("Riz", -2, 2.5, SaleLine)));
    EXPECT_TRUE(away(till));
    EXPECT_EQ(till.state().waiting, 2);
    EXPECT_TRUE(till.state().lines->ids.contains(*sale.id));
    EXPECT_TRUE(till.state().lines->labels.contains(QStringLiteral("Riz")));
    EXPECT_EQ(rows(*sales), QStringList({"Riz=-2", "Sel=-1"})); // at once, newest first
    EXPECT_EQ(rows(*articles), QStringList({"Sel=-1", "Riz=8"}));
    Article changed = sale;
    changed.quantite = -3;
    await(till.lines->update(changed));
    await(till.lines->remove(*sel.id));
    EXPECT_EQ(rows(*articles), QStringList({"Riz=7"}));
    EXPECT_EQ(till.state().waiting, 4);

    // Quit and start again, the server still away: the waiting lines show again.
    articles.reset();
    sales.reset();
    till.close();
    await(ServerWorker::instance().run([] { closeServerConnections(); }));
    await(DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); }));
    till.open();
    articles = till.lines->list(kArticles);
    sales = till.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*articles) && loaded(*sales))
        << int(articles->state()) << articles->failure().toStdString();
    EXPECT_EQ(rows(*sales), QStringList({"Riz=-3"}));
    EXPECT_EQ(rows(*articles), QStringList({"Riz=7"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return till.state().away() && till.state().waiting == 4; }, 10000));
    EXPECT_EQ(onServer("SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1 "
                       "ORDER BY id"),
              QStringList({"Riz=10", "Sel=-4"}));

    // Back: sent in order, each once; the lists read the server again.
    till.proxy->start();
    till.retry();
    ASSERT_TRUE(upToDate(till)) << till.state().reason.toStdString();
    EXPECT_EQ(till.state().waiting, 0);
    EXPECT_EQ(till.state().toReview, 0);
    EXPECT_TRUE(till.state().lines->ids.empty());
    EXPECT_EQ(onServer("SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1 "
                       "ORDER BY id"),
              QStringList({"Riz=10", "Riz=-3"}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loaded(*sales) && rows(*sales) == QStringList{"Riz=-3"}; }, 5000));
    EXPECT_LT(*sales->at(0).id, ShopJournal::kOfflineIdBase); // the server's own id
    EXPECT_EQ(rows(*articles), fresh(kArticles));
}

// Two tills through links that break a thousand times while each sells, changes and deletes its
// own lines: in the end the server holds every line once with its last change, nothing is set
// aside, and every till's lists equal a fresh read of the server.
TEST_F(OfflineTillTest, TwoTillsThroughAThousandLinkFlapsLoseNothingAndCountNothingTwice) {
    if (server.isEmpty())
        return;
    ShopSync::copyPieceLines = 50;
    std::vector<Till*> both{&addTill(), &addTill()};
    std::vector<std::shared_ptr<StockList>> sales, articles;
    for (Till* till : both) {
        sales.push_back(till->lines->list(plain(SaleLine)));
        articles.push_back(till->lines->list(kArticles));
    }
    await(both[0]->lines->insert(stockLine("Riz", 1000, 2, EntryLine, 5)));
    for (Till* till : both)
        ASSERT_TRUE(copied(*till, 1));

    std::mt19937 random(27);
    std::map<QString, std::int64_t> expected; // label → quantity, as the server must end
    std::vector<bool> up{true, true};
    int made = 0;
    for (int flap = 0; flap < 1000; ++flap) {
        const std::size_t flapped = random() % 2;
        up[flapped] = !up[flapped];
        if (up[flapped]) {
            both[flapped]->proxy->start();
            both[flapped]->retry();
            if (flap % 7 == 0) // and the next commit's answer is lost (the link then breaks)
                both[flapped]->proxy->loseNextCommitAnswer();
        } else {
            both[flapped]->proxy->stop();
        }
        for (int write = 0; write < 2; ++write) {
            const std::size_t t = random() % 2;
            tillWrites(t, *both[t], *sales[t], random, expected, made, "flap " + std::to_string(flap));
        }
        QCoreApplication::processEvents();
        // Now and then both links stay up until both tills are back on the server (a commit answer
        // still to lose breaks a link once more: it is let in again).
        if (flap % 50 == 49 || flap == 999) {
            for (std::size_t t = 0; t < both.size(); ++t)
                up[t] = true;
            for (Till* till : both)
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        if (till->proxy->commitAnswerLost() || till->state().away()) {
                            till->proxy->start();
                            till->retry();
                        }
                        return till->state().phase == SyncState::Phase::UpToDate;
                    },
                    30000))
                    << till->state().reason.toStdString() << " " << till->state().waiting;
        }
    }
    expectSalesOnServer(expected);
    for (std::size_t t = 0; t < both.size(); ++t) {
        EXPECT_EQ(both[t]->state().toReview, 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return loaded(*sales[t]) && loaded(*articles[t]) &&
                       rows(*sales[t]) == fresh(plain(SaleLine)) && rows(*articles[t]) == fresh(kArticles);
            },
            10000))
            << "till " << t;
    }
}

// The program killed (kill -9) while it sends a journal of a thousand sales left from the last
// time: the journal is sent on from where it stood, and the server holds each sale once.
TEST_F(OfflineTillTest, AJournalSentWhenTheProgramIsKilledGoesOnAndEverySaleIsStoredOnce) {
    if (server.isEmpty())
        return;
    // The program's own folder, in a home of its own.
    const QString home = rootDir() + QStringLiteral("/home");
    locations.support = home + QStringLiteral("/data/Boutiquier");
    QDir().mkpath(locations.support);
    {
        Json preferences = Json::object();
        preferences[std::string(PreferencesStore::kKeyPrefix) + "entreprise"] =
            QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"Centre","ville":"Lyon","serveur":"%2"}],)"
                           R"("selectedBoutiqueId":"%1"})")
                .arg(shopId, server)
                .toStdString();
        QFile file(locations.support + QLatin1Char('/') + QString::fromLatin1(PreferencesStore::kFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(preferences.dump()));
    }
    const QString path = ShopJournal::filePath(shopId);
    await(DatabaseWorker::instance().run([path] {
        ConnectionPtr journal = ShopJournal::open(path);
        inTransaction(*journal, "BEGIN IMMEDIATE", [&] {
            for (int i = 0; i < 1000; ++i)
                ShopJournal::append(*journal,
                                    {LineWrite::Insert,
                                     stockLine(QStringLiteral("Riz"), -1 - i % 3, 2.5, SaleLine),
                                     QStringLiteral("vente-%1").arg(i)},
                                    {});
        });
        ConnectionFactory::instance().closeAll();
    }));
    const auto stored = [&] {
        return onServer("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1").front().toInt();
    };

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(BOUTIQUIER_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() > 0; }, 30000));
    program.kill(); // SIGKILL: nothing of the program runs after it
    ASSERT_TRUE(program.waitForFinished(10000));
    const int atKill = stored();
    EXPECT_LT(atKill, 1000) << "the journal was sent before the program was killed";

    // Started again (here, the journal's sender as the program runs it).
    std::int64_t waiting = -1;
    auto sender =
        JournalSender::make(shopId, server, {[&](std::int64_t left) { waiting = left; }, {}, {}, {}}, path);
    sender->sendNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting == 0 && !sender->isSending(); }, 60000));
    EXPECT_EQ(
        onServer("SELECT count(*) || ' ' || count(DISTINCT cle) FROM boutiquier_lignes WHERE boutique = $1"),
        QStringList{"1000 1000"});
    EXPECT_EQ(onServer("SELECT sum(quantite) FROM boutiquier_lignes WHERE boutique = $1"),
              QStringList{QString::number(-(334 * 1 + 333 * 2 + 333 * 3))});
}

// A change made offline to a line another till changed meanwhile is set aside, never settled
// silently: kept, it replaces the server's; dropped, the server's stays and the lists show it.
TEST_F(OfflineTillTest, AConflictIsKeptOrDroppedAsTheUserChooses) {
    if (server.isEmpty())
        return;
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "dropped");
        Till& till = addTill();
        auto inventory = till.lines->list(plain(EntryLine));
        ASSERT_TRUE(loaded(*inventory));
        const QString label = keep ? QStringLiteral("Riz") : QStringLiteral("Sel");
        Article line = await(till.lines->insert(stockLine(label, 10, 2, EntryLine)));
        ASSERT_TRUE(upToDate(till));
        line.id = serverId(label);
        till.proxy->stop();
        line.quantite = 12;
        await(till.lines->update(line));
        {
            ServerConnection other(server);
            other.execute("UPDATE boutiquier_lignes SET quantite = 11 WHERE boutique = $1 AND id = $2",
                          {shopId, *line.id});
        }
        till.proxy->start();
        till.retry();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !till.state().away() && till.state().toReview == 1; }, 15000));
        const std::vector<WriteToReview> review = await(till.store->sync()->toReview());
        ASSERT_EQ(review.size(), 1u);
        EXPECT_EQ(review.front().onServer->quantite, 11);
        EXPECT_EQ(review.front().journaled.write.line.quantite, 12);
        await(till.store->sync()->settle(review.front(), keep));
        const QString wanted = QStringLiteral("%1=%2").arg(label).arg(keep ? 12 : 11);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return till.state().phase == SyncState::Phase::UpToDate && till.state().toReview == 0 &&
                       loaded(*inventory) && rows(*inventory).contains(wanted);
            },
            15000))
            << rows(*inventory).join(' ').toStdString();
        EXPECT_TRUE(onServer("SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1")
                        .contains(wanted));
        EXPECT_EQ(rows(*inventory), fresh(plain(EntryLine)));
        inventory.reset();
        tills.clear();
    }
}

// The link goes quiet under a save (a cable pulled): within the read limit the save goes into the
// journal and shows; the link comes back (what it held reaches the server late): stored once.
TEST_F(OfflineTillTest, ASaveUnderALinkGoneQuietIsJournaledAndStoredOnce) {
    if (server.isEmpty())
        return;
    Till& till = addTill();
    auto sales = till.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*sales));
    await(till.lines->insert(stockLine("Riz", -1, 2, SaleLine)));
    ASSERT_TRUE(copied(till, 1));
    ASSERT_TRUE(upToDate(till));
    ServerConnection::setReadLimitMs(1500);
    till.proxy->hold();
    await(till.lines->insert(stockLine("Sel", -2, 1, SaleLine)));
    EXPECT_EQ(rows(*sales), QStringList({"Sel=-2", "Riz=-1"})); // at once
    EXPECT_TRUE(away(till));
    till.proxy->release();
    ServerConnection::setReadLimitMs(ServerConnection::kReadLimitMs);
    till.retry();
    ASSERT_TRUE(upToDate(till, 20000)) << till.state().reason.toStdString();
    EXPECT_EQ(
        onServer("SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1 ORDER BY id"),
        QStringList({"Riz=-1", "Sel=-2"}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return loaded(*sales) && rows(*sales) == fresh(plain(SaleLine)); }, 10000));
}

// A line saved and changed offline, then changed and deleted after the server took it, by the id the
// lists showed while offline (they are read again from the server a moment later): the server's line
// is changed, then deleted; nothing comes back.
TEST_F(OfflineTillTest, ALineSavedOfflineIsChangedAndDeletedByItsOfflineIdOnceTheServerTookIt) {
    if (server.isEmpty())
        return;
    Till& till = addTill();
    auto sales = till.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*sales));
    await(till.lines->insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    ASSERT_TRUE(copied(till, 1));
    till.proxy->stop();
    Article sale = await(till.lines->insert(stockLine("Sel", -2, 1, SaleLine)));
    ASSERT_TRUE(ShopJournal::isOfflineId(sale.id));
    sale.quantite = -3;
    await(till.lines->update(sale));
    till.proxy->start();
    till.retry();
    ASSERT_TRUE(upToDate(till)) << till.state().reason.toStdString();
    const QString sold =
        QStringLiteral("SELECT quantite FROM boutiquier_lignes WHERE boutique = $1 AND type = 2");
    EXPECT_EQ(onServer(sold), QStringList{"-3"});

    sale.quantite = -5;
    const Article changed = await(till.lines->update(sale));
    EXPECT_FALSE(ShopJournal::isOfflineId(changed.id));
    ASSERT_TRUE(upToDate(till));
    EXPECT_EQ(onServer(sold), QStringList{"-5"});
    await(till.lines->remove(*sale.id));
    ASSERT_TRUE(upToDate(till));
    EXPECT_EQ(onServer(sold), QStringList{});
    EXPECT_EQ(till.state().waiting, 0);
    EXPECT_EQ(till.state().toReview, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(*sales) && rows(*sales).isEmpty(); }, 5000))
        << rows(*sales).join(u',').toStdString();
}

// Till A's sale typed offline reaches the server, but its answer is lost (A's journal still holds
// it); till B deletes the line; A sends its journal again: the deletion stays (the server keeps the
// deleted line's key), A's copy drops the line, and nothing waits or is to review on either till.
TEST_F(OfflineTillTest, AnInsertSentAgainAfterAnotherTillDeletedItsLineDoesNotBringItBack) {
    if (server.isEmpty())
        return;
    Till& a = addTill();
    Till& b = addTill();
    auto salesOfA = a.lines->list(plain(SaleLine));
    auto salesOfB = b.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*salesOfA) && loaded(*salesOfB));
    ASSERT_TRUE(upToDate(a) && upToDate(b));
    a.proxy->stop();
    const Article typed = await(a.lines->insert(stockLine("Sel", -2, 1, SaleLine)));
    ASSERT_TRUE(ShopJournal::isOfflineId(typed.id));
    ASSERT_TRUE(away(a));
    // The server takes it; the answer never reaches A's journal.
    const std::vector<JournaledWrite> waiting = await(DatabaseWorker::instance().run(
        [path = a.journalPath] { return ShopJournal::pending(*ShopJournal::open(path)); }));
    ASSERT_EQ(waiting.size(), 1u);
    const JournalAnswer taken = await(ServerWorker::instance().run([this, write = waiting.front()] {
        ServerConnection direct(server);
        return sendJournaledWrite(direct, shopId, write);
    }));
    ASSERT_FALSE(taken.refused);
    ASSERT_TRUE(taken.storedId);
    const QString onServerNow = QStringLiteral("SELECT libelle FROM boutiquier_lignes WHERE boutique = $1");
    EXPECT_EQ(onServer(onServerNow), QStringList{"Sel"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(*salesOfB) == QStringList{"Sel=-2"}; }, 10000));
    await(b.lines->remove(*taken.storedId));
    ASSERT_TRUE(upToDate(b));
    EXPECT_EQ(onServer(onServerNow), QStringList{});

    a.proxy->start();
    a.retry();
    ASSERT_TRUE(upToDate(a)) << a.state().reason.toStdString();
    EXPECT_EQ(onServer(onServerNow), QStringList{});
    EXPECT_EQ(a.state().waiting, 0);
    EXPECT_EQ(a.state().toReview, 0);
    EXPECT_TRUE(copied(a, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded(*salesOfA) && rows(*salesOfA).isEmpty(); }, 5000))
        << rows(*salesOfA).join(u',').toStdString();
    ASSERT_TRUE(upToDate(b));
    EXPECT_EQ(b.state().toReview, 0);
    EXPECT_TRUE(copied(b, 0));
    EXPECT_TRUE(rows(*salesOfB).isEmpty());
    // The form's same save pressed again on A: nothing written, the line given without an id.
    const Article again = await(a.lines->insert(stockLine("Sel", -2, 1, SaleLine), waiting.front().key));
    EXPECT_FALSE(again.id);
    ASSERT_TRUE(upToDate(a));
    EXPECT_EQ(a.state().waiting, 0);
    EXPECT_TRUE(copied(a, 0));
    EXPECT_EQ(onServer(onServerNow), QStringList{});
}

// A till whose copy was read once takes only what changed since when it comes back online or opens
// the shop again, whoever wrote it: its copy equals the server's lines, and the whole shop is never
// read again.
TEST_F(OfflineTillTest, ATillTakesOnlyWhatChangedSinceItsCopyWasRead) {
    if (server.isEmpty())
        return;
    Till& till = addTill();
    auto sales = till.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*sales));
    await(till.lines->insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    await(till.lines->insert(stockLine("Sel", -1, 1, SaleLine)));
    ASSERT_TRUE(copied(till, 2));
    ASSERT_TRUE(upToDate(till));
    const std::int64_t riz = serverId(QStringLiteral("Riz")), sel = serverId(QStringLiteral("Sel"));
    const int wholeReads = ShopSync::wholeCopiesRead();
    auto copyText = [&] {
        return await(DatabaseWorker::instance().run([path = till.journalPath] {
            FetchParams all;
            all.shopId = QStringLiteral("shop");
            QStringList out;
            for (const Article& line : SqliteStore(ShopJournal::open(path)).fetch(all).lines)
                out.prepend(QStringLiteral("%1 %2=%3").arg(*line.id).arg(line.libelle).arg(line.quantite));
            return out;
        }));
    };
    const QString serverText = QStringLiteral("SELECT id || ' ' || libelle || '=' || quantite FROM "
                                              "boutiquier_lignes WHERE boutique = $1 ORDER BY id");
    // Another client writes while this till's link is down: lines added, one of this till's changed,
    // one deleted.
    ServerConnection other(server);
    auto otherWrites = [&](int count) {
        for (int i = 0; i < count; ++i)
            writeServerLine(
                other, shopId,
                {LineWrite::Insert, stockLine(QStringLiteral("Thé %1").arg(i), -1, 3, SaleLine), {}}, {});
    };
    till.proxy->stop();
    otherWrites(30);
    other.execute("UPDATE boutiquier_lignes SET quantite = 12 WHERE boutique = $1 AND id = $2",
                  {shopId, riz});
    other.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id = $2", {shopId, sel});
    await(till.lines->insert(stockLine("Riz", -2, 2, SaleLine))); // into the journal
    ASSERT_TRUE(away(till));
    till.proxy->start();
    till.retry();
    ASSERT_TRUE(upToDate(till)) << till.state().reason.toStdString();
    EXPECT_EQ(copyText(), onServer(serverText));
    EXPECT_EQ(onServer(serverText).size(), 32);

    // Closed, written meanwhile, opened again.
    sales.reset();
    till.close();
    otherWrites(5);
    till.open();
    sales = till.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*sales));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copyText() == onServer(serverText); }, 10000))
        << copyText().join(u',').toStdString();
    EXPECT_EQ(ShopSync::wholeCopiesRead(), wholeReads);
}

// A till's first copy of a shop, held in the middle of its pieces: the till knows every label of the
// shop already (the form proposes them and asks about none as new), a sale made meanwhile shows in
// its list at once and stays there once the server took it, and when the copy is in, the server
// holds the sale once and the lists are those of a fresh read.
TEST_F(OfflineTillTest, ATillBeingCopiedKnowsTheShopsLabelsAndShowsItsSalesAtOnce) {
    if (server.isEmpty())
        return;
    ShopSync::copyPieceLines = 4;
    {
        std::vector<LineWrite> inventory;
        for (int i = 1; i <= 20; ++i)
            inventory.push_back(
                {LineWrite::Insert,
                 stockLine(QStringLiteral("Libellé %1").arg(i, 4, 10, QLatin1Char('0')), 10, 2, EntryLine, 3),
                 {}});
        ServerStore(std::make_shared<ServerConnection>(server), shopId).insertAll(inventory);
    }
    CopyHold hold(8);
    Till& till = addTill();
    auto sales = till.lines->list(plain(SaleLine));
    auto articles = till.lines->list(kArticles);
    const std::shared_ptr<const ShopLabels> labels = till.lines->labels();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.holding(); }, 10000));
    EXPECT_EQ(till.state().phase, SyncState::Phase::FirstCopy);

    // Labels of lines the copy has not read yet.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return labels->state() == ShopLabels::State::Loaded &&
                   labels->contains(QStringLiteral("Libellé 0020"));
        },
        10000));
    EXPECT_EQ(labels->startingWith(QStringLiteral("libelle 002"), 5), QStringList{"Libellé 0020"});
    EXPECT_EQ(labels->startingWith(QStringLiteral("Libellé 00"), 50).size(), 20);

    // A sale shows at once, then by the server's id once the server took it, the copy still held.
    ASSERT_TRUE(loaded(*sales));
    await(till.lines->insert(stockLine("Libellé 0020", -3, 2.5, SaleLine)));
    EXPECT_EQ(rows(*sales), QStringList{"Libellé 0020=-3"});
    const QString salesOnServer =
        QStringLiteral("SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1 AND "
                       "type = 2");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return till.state().waiting == 0 && onServer(salesOnServer) == QStringList{"Libellé 0020=-3"};
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return rows(*sales) == QStringList{"Libellé 0020=-3"} &&
                   !ShopJournal::isOfflineId(sales->at(0).id);
        },
        5000))
        << rows(*sales).join(u',').toStdString();
    EXPECT_TRUE(hold.holding());
    EXPECT_EQ(till.state().phase, SyncState::Phase::FirstCopy);

    // The copy goes on to its end.
    hold.letGo();
    ASSERT_TRUE(upToDate(till)) << till.state().reason.toStdString();
    EXPECT_EQ(onServer(salesOnServer), QStringList{"Libellé 0020=-3"});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return loaded(*sales) && rows(*sales) == fresh(plain(SaleLine)); }, 10000))
        << rows(*sales).join(u',').toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return loaded(*articles) && rows(*articles) == fresh(kArticles); }, 10000))
        << rows(*articles).join(u',').toStdString();
    EXPECT_EQ(fresh(kArticles).size(), 20);
    EXPECT_TRUE(labels->contains(QStringLiteral("Libellé 0001")));
}

// A transfer between two shops of the server reads as a transfer on every till of the giving shop:
// one following the server's announcements, one away during the transfer that catches up, one
// opened afterwards that reads its copy whole; a sale at 0 stays a sale. The mark comes with the
// line's save key, which names the other shop.
TEST_F(OfflineTillTest, ATransferReadsAsATransferOnEveryTill) {
    if (server.isEmpty())
        return;
    const OtherServerShop other(server);
    Boutique depot, gare;
    depot.id = shopId;
    depot.nom = QStringLiteral("Dépôt");
    gare.id = other.id;
    gare.nom = QStringLiteral("Gare: quai 1"); // a name that holds the key's separator
    depot.serveur = gare.serveur = server;
    const LocalDateTime when = *LocalDateTime::fromParts(2024, 6, 3, 10, 15, 0, 0);
    const auto marks = [](const StockList& list) {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r) {
            const QString* other = list.transferOf(list.at(r));
            out << QStringLiteral("%1=%2 %3")
                       .arg(list.at(r).libelle)
                       .arg(list.at(r).quantite)
                       .arg(other ? QStringLiteral("→ ") + *other : QStringLiteral("vente"));
        }
        out.sort();
        return out;
    };

    Till& following = addTill();
    Till& away = addTill();
    auto followingSales = following.lines->list(plain(SaleLine));
    auto awaySales = away.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*followingSales) && loaded(*awaySales));
    ASSERT_TRUE(copied(following, 0) && copied(away, 0));
    await(transferStock(depot, gare, QStringLiteral("Riz"), 3, when, QUuid::createUuid().toString()));
    const QStringList one{"Riz=-3 → Gare: quai 1"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return marks(*followingSales) == one; }, 10000))
        << marks(*followingSales).join(u',').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return marks(*awaySales) == one; }, 10000));

    away.proxy->stop();
    ASSERT_TRUE(this->away(away));
    await(transferStock(depot, gare, QStringLiteral("Sel"), 1, when, QUuid::createUuid().toString()));
    await(following.lines->insert(stockLine("Sucre", -1, 0.0, SaleLine)));
    const QStringList all{"Riz=-3 → Gare: quai 1", "Sel=-1 → Gare: quai 1", "Sucre=-1 vente"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return marks(*followingSales) == all; }, 10000))
        << marks(*followingSales).join(u',').toStdString();
    away.proxy->start();
    away.retry();
    ASSERT_TRUE(upToDate(away));
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks(*awaySales) == all; }, 10000))
        << marks(*awaySales).join(u',').toStdString();

    const int wholeReads = ShopSync::wholeCopiesRead();
    Till& later = addTill();
    auto laterSales = later.lines->list(plain(SaleLine));
    ASSERT_TRUE(loaded(*laterSales));
    EXPECT_TRUE(QTest::qWaitFor([&] { return marks(*laterSales) == all; }, 10000))
        << marks(*laterSales).join(u',').toStdString();
    EXPECT_GT(ShopSync::wholeCopiesRead(), wholeReads);
}

// An inventory line typed offline whose label another till gave its inventory line meanwhile: "À
// vérifier" shows the other till's line, and "Garder ma version" adds this till's quantity to it.
TEST_F(OfflineTillTest, AnInventoryLabelTakenMeanwhileIsKeptByAddingTheQuantityToTheOtherLine) {
    if (server.isEmpty())
        return;
    Till& till = addTill();
    auto inventory = till.lines->list(plain(EntryLine));
    ASSERT_TRUE(loaded(*inventory));
    await(till.lines->insert(stockLine("Sel", 3, 1, EntryLine)));
    ASSERT_TRUE(copied(till, 1));
    ASSERT_TRUE(upToDate(till)); // "Sel" on the server before the other client's line
    till.proxy->stop();
    await(till.lines->insert(stockLine("Riz", 5, 2, EntryLine)));
    {
        ServerConnection other(server);
        writeServerLine(other, shopId, {LineWrite::Insert, stockLine("riz ", 10, 2.5, EntryLine, 4), {}}, {});
    }
    till.proxy->start();
    till.retry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !till.state().away() && till.state().toReview == 1; }, 15000));
    const std::vector<WriteToReview> review = await(till.store->sync()->toReview());
    ASSERT_EQ(review.size(), 1u);
    ASSERT_TRUE(review.front().onServer);
    EXPECT_EQ(review.front().onServer->libelle, "riz ");
    EXPECT_TRUE(review.front().reason.contains(QStringLiteral("ajoute cette quantité")))
        << review.front().reason.toStdString();
    await(till.store->sync()->settle(review.front(), true));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return till.state().phase == SyncState::Phase::UpToDate && till.state().toReview == 0; },
        15000));
    EXPECT_EQ(
        onServer("SELECT libelle || '=' || quantite || '/' || quantite_minimale FROM boutiquier_lignes WHERE "
                 "boutique = $1 AND type = 0 ORDER BY id"),
        QStringList({"Sel=3/0", "riz =15/4"}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return loaded(*inventory) && rows(*inventory) == fresh(plain(EntryLine)); }, 10000))
        << rows(*inventory).join(' ').toStdString();
}

// Six tills on one server shop, each through a link of its own that is cut, goes quiet and comes
// back at random, the link of every till cut at once now and then (the server away for all), one
// till closed without a word in the middle and opened again, and a
// psql client inserting lines of its own at the next id the tills are about to take, changing and
// deleting them, and tills deleting lines other tills typed (often offline, sent when their link
// came back, an answer maybe lost on a cut): about 2,000 writes. In the end every write a till was
// told was saved is on the server once with its last change, nothing deleted remains (every
// deletion a till was told of is still one), nothing is set aside (no write contradicted another),
// the server's label sums equal its lines, and every till's lists equal a fresh read.
TEST_F(OfflineTillTest, SixTillsAndAnotherClientThroughCutAndQuietLinksLoseNothing) {
    if (server.isEmpty())
        return;
    ServerConnection::setReadLimitMs(800);
    ShopSync::copyPieceLines = 7;
    constexpr std::size_t kTills = 6;
    std::vector<Till*> all;
    std::vector<std::shared_ptr<StockList>> sales;
    for (std::size_t t = 0; t < kTills; ++t) {
        all.push_back(&addTill());
        sales.push_back(all.back()->lines->list(plain(SaleLine)));
    }
    await(all[0]->lines->insert(stockLine("Riz", 1000, 2, EntryLine, 5)));
    for (Till* till : all)
        ASSERT_TRUE(copied(*till, 1));

    std::mt19937 random(39);
    std::map<QString, std::int64_t> expected; // label → quantity, as the server must end
    std::vector<bool> up(kTills, true), quiet(kTills, false);
    ServerConnection psql(server);
    // A till's insert not yet committed (its link gone quiet) may hold the id psql takes: psql gives
    // up waiting well within the read limit, and takes the next id.
    psql.execute("SET lock_timeout = '200ms'");
    std::vector<std::int64_t> psqlLines;
    std::set<QString> changed, retired; // see tillWrites
    int made = 0, writes = 0;
    auto letEveryoneBack = [&] {
        for (std::size_t t = 0; t < kTills; ++t) {
            if (quiet[t])
                all[t]->proxy->release();
            if (!up[t])
                all[t]->proxy->start();
            up[t] = true;
            quiet[t] = false;
        }
        for (Till* till : all)
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    if (till->state().away())
                        till->retry();
                    return till->state().phase == SyncState::Phase::UpToDate;
                },
                30000))
                << till->state().reason.toStdString() << " " << till->state().waiting;
    };
    for (int step = 0; writes < 2000; ++step) {
        const std::size_t t = random() % kTills;
        const auto link = random() % 100;
        if (link < 8 && !quiet[t]) {
            up[t] = !up[t];
            up[t] ? all[t]->proxy->start() : all[t]->proxy->stop();
            if (up[t])
                all[t]->retry();
        } else if (link < 10 && up[t]) {
            quiet[t] ? all[t]->proxy->release() : all[t]->proxy->hold();
            quiet[t] = !quiet[t];
        } else if (link == 10) {
            for (std::size_t o = 0; o < kTills; ++o)
                if (up[o] && !quiet[o]) {
                    all[o]->proxy->stop();
                    up[o] = false;
                }
        }
        // The other client: its own lines, the first at the next id a till would take.
        if (random() % 5 == 0) {
            const auto choice = random() % 3;
            if (choice == 0 || psqlLines.empty()) {
                const QString label = QStringLiteral("P-%1").arg(++made);
                // As a script would: another writer may take that id first; then the next one.
                for (;;) {
                    try {
                        psqlLines.push_back(
                            psql.query(
                                    "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, "
                                    "date, type) SELECT $1, coalesce(max(id), 0) + 1, $2, -1, 3, "
                                    "'2024-05-17T10:00:00.000', 2 FROM boutiquier_lignes WHERE boutique = $1 "
                                    "RETURNING id",
                                    {shopId, label})
                                .integer(0, 0));
                        break;
                    } catch (const ServerError& refused) {
                        // The id taken meanwhile, or held by a till's write not yet committed.
                        ASSERT_TRUE(refused.sqlState() == "23505" || refused.sqlState() == "55P03")
                            << refused.sqlState() << " " << refused.what();
                    }
                }
                expected[label] = -1;
            } else {
                const std::size_t at = random() % psqlLines.size();
                const ServerResult line = psql.query(
                    "SELECT libelle, quantite FROM boutiquier_lignes WHERE boutique = $1 AND id = $2",
                    {shopId, psqlLines[at]});
                const QString label = QString::fromStdString(std::string(line.text(0, 0)));
                if (choice == 1) {
                    psql.execute(
                        "UPDATE boutiquier_lignes SET quantite = quantite - 1 WHERE boutique = $1 AND "
                        "id = $2",
                        {shopId, psqlLines[at]});
                    expected[label] = line.integer(0, 1) - 1;
                } else {
                    psql.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id = $2",
                                 {shopId, psqlLines[at]});
                    psqlLines.erase(psqlLines.begin() + static_cast<std::ptrdiff_t>(at));
                    expected.erase(label);
                }
            }
            ++writes;
        }
        // The till: a sale, or a change or deletion of one of its own as its list shows it now.
        tillWrites(t, *all[t], *sales[t], random, expected, made, "step " + std::to_string(step), &changed,
                   &retired);
        ++writes;
        // Now and then, a line another till typed (often offline, its answer maybe lost on a cut
        // link) and never changed, deleted by this one: its own till touches it no more.
        if (random() % 8 == 0 && sales[t]->state() == StockList::State::Complete &&
            sales[t]->rowCount() > 0) {
            const Article row = sales[t]->at(static_cast<int>(random() % sales[t]->rowCount()));
            if (row.libelle.startsWith(u'T') && !row.libelle.startsWith(QStringLiteral("T%1-").arg(t)) &&
                !changed.contains(row.libelle) && !retired.contains(row.libelle)) {
                try {
                    await(all[t]->lines->remove(*row.id));
                    expected.erase(row.libelle);
                    retired.insert(row.libelle);
                    ++writes;
                } catch (const std::exception& error) {
                    ADD_FAILURE() << "step " << step << ", till " << t << " deleting "
                                  << row.libelle.toStdString() << ": " << error.what();
                }
            }
        }
        QCoreApplication::processEvents();
        if (step == 700) {
            // A till that stops at once (its lists and sync dropped mid-work), then starts again on
            // its journal.
            sales[kTills - 1].reset();
            all[kTills - 1]->close();
            all[kTills - 1]->open();
            sales[kTills - 1] = all[kTills - 1]->lines->list(plain(SaleLine));
        }
        if (step % 300 == 299)
            letEveryoneBack();
    }
    letEveryoneBack();

    expectSalesOnServer(expected);
    // Every line a till deleted of another's is still deleted.
    EXPECT_GT(retired.size(), 20u);
    for (const QString& label : retired)
        EXPECT_EQ(onServer(QStringLiteral("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1 AND "
                                          "libelle = '%1'")
                               .arg(label)),
                  QStringList{"0"})
            << label.toStdString();
    // The server's label sums equal its lines.
    EXPECT_EQ(
        onServer(
            "SELECT count(*) FROM (SELECT libelle, somme FROM boutiquier_sommes WHERE boutique = $1) s "
            "FULL JOIN (SELECT libelle, sum(quantite) AS somme FROM boutiquier_lignes WHERE boutique = $1 "
            "GROUP BY libelle) l ON l.libelle = s.libelle WHERE s.somme IS DISTINCT FROM l.somme"),
        QStringList{"0"});
    for (std::size_t t = 0; t < kTills; ++t) {
        EXPECT_EQ(all[t]->state().toReview, 0) << "till " << t;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return loaded(*sales[t]) && rows(*sales[t]) == fresh(plain(SaleLine)); }, 15000))
            << "till " << t;
    }
    ServerConnection::setReadLimitMs(ServerConnection::kReadLimitMs);
}
