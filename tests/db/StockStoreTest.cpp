// The two stores of a shop's lines — its SQLite file and a PostgreSQL server — give the same lists
// after the same writes. The server is a real throw-away cluster (scripts/pg-test-cluster.sh, started
// by the test command), named by BOUTIQUIER_TEST_PG.
#include "db/StockStore.h"
#include "db/ConnectionFactory.h"
#include "db/JournalReplay.h"
#include "db/ReadInterruption.h"
#include "db/ServerQueries.h"
#include "db/ServerSchema.h"
#include "db/ShopSnapshot.h"
#include "support/ServerProxy.h"
#include "support/ShopLists.h"
#include "support/TempSupportDir.h"
#include "support/TestServer.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <thread>

namespace {
// The five lists a shop shows.
const std::vector<FetchParams> kLists{kArticles, kCritical, plain(EntryLine), plain(PurchaseLine),
                                      plain(SaleLine)};

QString serverConnectionString() {
    return qEnvironmentVariable("BOUTIQUIER_TEST_PG");
}

// Every field, the price to the last bit.
QString rowText(const Article& a) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(a.id ? QString::number(*a.id) : QStringLiteral("-"), a.libelle, QString::number(a.quantite),
             QString::number(a.prix, 'g', 17), a.date.toIsoText(), QString::number(a.type),
             QString::number(a.quantite_minimale));
}

QStringList rowsText(const FetchedLines& fetched) {
    QStringList rows;
    for (size_t i = 0; i < fetched.lines.size(); ++i)
        rows << rowText(fetched.lines[i]) + (i < fetched.orderIds.size()
                                                 ? QStringLiteral(" @%1").arg(fetched.orderIds[i])
                                                 : QString());
    return rows;
}

QStringList changesText(const std::vector<ListChange>& changes) {
    QStringList text;
    for (const ListChange& change : changes) {
        QStringList ids;
        for (std::int64_t id : change.ids)
            ids << QString::number(id);
        text << QStringLiteral("ids %1 labels %2")
                    .arg(ids.join(u','), QStringList(change.labels.begin(), change.labels.end()).join(u','));
        text << rowsText(change.rows);
    }
    return text;
}

QStringList outcomeText(const WriteOutcome& outcome) {
    return QStringList{QStringLiteral("changed %1").arg(outcome.changedRows),
                       outcome.written ? rowText(*outcome.written) : QStringLiteral("nothing written")} +
           changesText(outcome.changes);
}

// A line of day `day` (its date tells lines apart).
Article line(const QString& label, std::int64_t quantity, double price, std::int64_t type,
             std::int64_t minimum, int day) {
    return stockLine(label, quantity, price, type, minimum,
                     *LocalDateTime::fromParts(2024, 5, 1 + day % 28, 9, day % 60, 7, 250000));
}
} // namespace

class StockStoreTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        if (!testServer())
            return;
        server = std::make_shared<ServerConnection>(serverConnectionString());
        prepareServerDatabase(*server);
        // A shop of its own on the shared server for each test.
        shopId = QStringLiteral("essai-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        file = ConnectionFactory::instance().open(supportDir() + QStringLiteral("/shop.db"));
        stores.push_back(std::make_unique<SqliteStore>(file));
        stores.push_back(std::make_unique<ServerStore>(server, shopId));
    }
    void TearDown() override {
        stores.clear();
        file.reset();
        ConnectionFactory::instance().closeAll();
        if (server)
            server->execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
        TempSupportDir::TearDown();
    }

    // Writes to both stores; the outcomes must be the same, a refusal included.
    WriteOutcome writeBoth(const LineWrite& write, const std::vector<FetchParams>& lists = kLists) {
        auto attempt = [&](StockStore& store) -> std::pair<WriteOutcome, QString> {
            try {
                return {store.write(write, lists), QString()};
            } catch (const LabelTakenError& refused) {
                return {WriteOutcome{}, QString::fromUtf8(refused.what())};
            }
        };
        const auto [local, localRefusal] = attempt(*stores[0]);
        const auto [remote, remoteRefusal] = attempt(*stores[1]);
        EXPECT_EQ(outcomeText(local), outcomeText(remote));
        EXPECT_EQ(localRefusal, remoteRefusal);
        return local;
    }
    void expectSameLists(const std::string& when) {
        for (const FetchParams& list : kLists)
            ASSERT_EQ(rowsText(stores[0]->fetch(list)), rowsText(stores[1]->fetch(list)))
                << when << " aggregate=" << list.aggregate << " critical=" << list.criticalOnly
                << " type=" << list.type.value_or(-1);
    }

    std::shared_ptr<ServerConnection> server;
    ConnectionPtr file;
    QString shopId;
    std::vector<std::unique_ptr<StockStore>> stores;
};

// A watch that asks a file closed meanwhile (being replaced, or the shop closed) gets an error,
// not a crash.
class SqliteStoreTest : public TempSupportDir {};

TEST_F(SqliteStoreTest, AClosedFileIsAnErrorForItsChangeCounter) {
    ConnectionPtr file = ConnectionFactory::instance().open(supportDir() + QStringLiteral("/shop.db"));
    SqliteStore store(file);
    EXPECT_TRUE(store.changeCounter().has_value());
    ConnectionFactory::instance().closeAll();
    EXPECT_THROW(store.changeCounter(), DatabaseError);
}

TEST_F(StockStoreTest, TheListsOfATableOfCasesAreTheSameInBothStores) {
    struct Case {
        const char* name;
        std::vector<Article> lines;
        QStringList articles; // "label=sum" in the list's order
        QStringList critical;
    };
    const std::vector<Case> cases{
        {"entries, purchases and sales add up; newest label first",
         {line("Riz", 10, 2.5, EntryLine, 4, 1), line("Sel", 3, 1, EntryLine, 5, 2),
          line("Riz", 5, 2.4, PurchaseLine, 0, 3), line("Riz", -12, 3, SaleLine, 0, 4)},
         {"Sel=3", "Riz=3"},
         {"Sel=3", "Riz=3"}},
        {"at the minimum is critical, above is not",
         {line("Thé", 6, 2, EntryLine, 6, 1), line("Café", 7, 4, EntryLine, 6, 2)},
         {"Café=7", "Thé=6"},
         {"Thé=6"}},
        {"a label's price and date come from its first line with the largest minimum",
         {line("Lait", 1, 1.1, EntryLine, 5, 1), line("Lait", 1, 2.2, PurchaseLine, 0, 2),
          line("Lait", 1, 3.3, EntryLine, 5, 3), line("Pain", 9, 0.5, EntryLine, 0, 4)},
         {"Pain=9", "Lait=3"},
         {"Lait=3"}},
        {"a sum past the 64-bit range shows as out of range",
         {line("Vis", kQuantityOverflowHigh - 1, 0.1, EntryLine, 0, 1),
          line("Vis", 5, 0.1, PurchaseLine, 0, 2)},
         {QStringLiteral("Vis=%1").arg(kQuantityOverflowHigh)},
         {}},
        {"letter case and accents make other labels",
         {line("riz", 1, 1, PurchaseLine, 0, 1), line("Riz", 2, 1, PurchaseLine, 0, 2),
          line("Ríz", 3, 1, PurchaseLine, 0, 3)},
         {"Ríz=3", "Riz=2", "riz=1"},
         {}},
    };
    std::int64_t lastId = 0;
    for (const Case& c : cases) {
        // Written as another program may write them (two inventory lines of one label included).
        file->execute("DELETE FROM articles");
        server->execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
        ShopSnapshot shop;
        for (Article l : c.lines) {
            l.id = ++lastId;
            shop.lines.push_back(l);
        }
        shop.lastId = lastId;
        writeFileLines(*file, shop);
        writeServerShopLines(*server, shopId, shop);
        for (const auto& store : stores) {
            auto sums = [](const FetchedLines& fetched) {
                QStringList out;
                for (const Article& a : fetched.lines)
                    out << QStringLiteral("%1=%2").arg(a.libelle).arg(a.quantite);
                return out;
            };
            EXPECT_EQ(sums(store->fetch(kArticles)), c.articles) << c.name;
            EXPECT_EQ(sums(store->fetch(kCritical)), c.critical) << c.name;
        }
        expectSameLists(c.name);
    }
}

// A label's lines hold one text between them, wherever they stand in the list (a million lines of a
// few hundred labels would otherwise hold a million copies), in every store, read at once or with
// its first rows handed over early.
TEST_F(StockStoreTest, ALabelsLinesShareOneTextWhereverTheyStand) {
    if (!server)
        GTEST_SKIP() << "no test server";
    int day = 0;
    for (const char* label : {"Riz", "Sel", "Riz", "Thé", "Sel", "Riz"})
        writeBoth(LineWrite{LineWrite::Insert, line(QString::fromUtf8(label), -1, 2, SaleLine, 0, ++day),
                            std::nullopt});
    ReadOptions early;
    early.firstRowCount = 2;
    early.firstRows = [](FetchedLines) {};
    for (const auto& store : stores)
        for (const ReadOptions& options : {ReadOptions{}, early}) {
            const std::vector<Article> lines = store->fetch(plain(SaleLine), options).lines;
            ASSERT_EQ(lines.size(), 6u);
            for (const Article& a : lines)
                for (const Article& b : lines) {
                    if (a.libelle == b.libelle) {
                        EXPECT_EQ(a.libelle.constData(), b.libelle.constData()) << a.libelle.toStdString();
                    }
                }
        }
}

TEST_F(StockStoreTest, AfterAnySequenceOfWritesBothStoresGiveTheSameListsAndOutcomes) {
    std::mt19937 random(20261216);
    const QStringList labels{"Riz", "riz", "Sucre", "Café moulu", "Thé", "Huile d’arachide", "Sel"};
    std::vector<std::int64_t> ids;
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
        const int choice = ids.empty() ? 0 : pick(10);
        const std::int64_t type = pick(3);
        Article written = line(labels[pick(labels.size())], pick(40) - 10, (pick(2000) + 1) / 100.0, type,
                               type == EntryLine ? pick(25) : 0, step);
        LineWrite write{LineWrite::Insert, written, std::nullopt};
        if (choice >= 7) { // a deletion
            const size_t at = static_cast<size_t>(pick(static_cast<int>(ids.size())));
            write.kind = LineWrite::Delete;
            write.line.id = ids[at];
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (choice >= 4) { // a change, maybe of label and kind
            write.kind = LineWrite::Update;
            write.line.id = ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))];
        }
        const WriteOutcome outcome = writeBoth(write);
        if (write.kind == LineWrite::Insert && outcome.written)
            ids.push_back(*outcome.written->id);
        if (!outcome.changes.empty()) {
            // The change as another till hears of it (the line and the labels whose sums moved)
            // reads back in each store as the write's own outcome.
            StoreChange change{shopId, outcome.written ? *outcome.written->id : *write.line.id, {}, false};
            for (const ListChange& listChange : outcome.changes)
                for (const QString& label : listChange.labels)
                    if (std::find(change.labels.begin(), change.labels.end(), label) == change.labels.end())
                        change.labels.push_back(label);
            for (const auto& store : stores)
                EXPECT_EQ(changesText(store->readChange(change, kLists)), changesText(outcome.changes));
        }
        if (step % 25 == 24)
            expectSameLists("step " + std::to_string(step));
        if (HasFatalFailure() || HasNonfatalFailure())
            FAIL() << "stopped at step " << step;
    }
    expectSameLists("the end");
    // A line put back with its id (an undone deletion) keeps it in both.
    Article back = line("Revenu", 4, 1.5, PurchaseLine, 0, 2);
    back.id = 10'000;
    EXPECT_EQ(*writeBoth({LineWrite::Insert, back, std::nullopt}).written->id, 10'000);
    EXPECT_EQ(*writeBoth({LineWrite::Insert, line("Après", 1, 1, SaleLine, 0, 3), std::nullopt}).written->id,
              10'001);
}

TEST_F(StockStoreTest, AnInventoryLabelHasOneLineInTheShopLetterCaseAccentsAndSpacesAside) {
    struct Case {
        const char* name;
        LineWrite write;
        bool refused;
    };
    const WriteOutcome flour = writeBoth(
        {LineWrite::Insert, line("Farine de blé T55 1 kg", 10, 1.2, EntryLine, 2, 1), std::nullopt});
    const WriteOutcome salt =
        writeBoth({LineWrite::Insert, line("Sel", 10, 1, EntryLine, 2, 2), std::nullopt});
    ASSERT_TRUE(flour.written && salt.written);
    Article renamed = *salt.written;
    renamed.libelle = "FARINE DE BLE T55  1KG";
    Article flourChanged = *flour.written;
    flourChanged.quantite = 12;
    flourChanged.libelle = "farine de blé t55 1 kg"; // its own label, spelt otherwise
    Article putBack = line("Farine de ble t55 1 kg", 3, 1, EntryLine, 0, 4);
    putBack.id = 9'999; // a deleted line put back ("Annuler")
    const std::vector<Case> cases{
        {"another spelling of a label already held",
         {LineWrite::Insert, line("farine de ble  t55 1kg", 1, 1, EntryLine, 0, 3), std::nullopt},
         true},
        {"another inventory line renamed to it", {LineWrite::Update, renamed, std::nullopt}, true},
        {"a deleted line put back after the label was entered again",
         {LineWrite::Insert, putBack, std::nullopt},
         true},
        {"the line itself changed", {LineWrite::Update, flourChanged, std::nullopt}, false},
        {"a purchase of it",
         {LineWrite::Insert, line("farine de blé t55 1 kg", 5, 1, PurchaseLine, 0, 5), std::nullopt},
         false},
        {"another label",
         {LineWrite::Insert, line("Farine de blé T65 1 kg", 1, 1, EntryLine, 0, 6), std::nullopt},
         false},
    };
    for (const Case& c : cases)
        for (const auto& store : stores) {
            SCOPED_TRACE(store == stores[0] ? "file" : "server");
            bool refused = false;
            try {
                store->write(c.write, kLists);
            } catch (const LabelTakenError& error) {
                refused = true;
                EXPECT_EQ(std::string(error.what()).rfind("Ce nom existe déjà", 0), 0u) << error.what();
            }
            EXPECT_EQ(refused, c.refused) << c.name;
        }
    expectSameLists("after the refusals");
    EXPECT_EQ(stores[0]->fetch(plain(EntryLine)).lines.size(), 3u);
}

// Inventory lines another client wrote or renamed on the server (psql: no identity of the
// program's) still count, and get their identity the next time a label is checked.
TEST_F(StockStoreTest, AServerInventoryLineWrittenByAnotherClientStillHoldsItsLabel) {
    ServerStore& remote = static_cast<ServerStore&>(*stores[1]);
    const WriteOutcome salt =
        remote.write({LineWrite::Insert, line("Sel", 10, 1, EntryLine, 2, 1), std::nullopt}, {});
    ASSERT_TRUE(salt.written);
    ServerConnection psql(serverConnectionString());
    psql.execute("UPDATE boutiquier_lignes SET libelle = 'Sucre roux' WHERE boutique = $1 AND id = $2",
                 {shopId, *salt.written->id});
    psql.execute("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) VALUES "
                 "($1, 900, 'Crème fraîche', 1, 1, '2024-05-17T10:00:00.000', 0)",
                 {shopId});
    for (const char* label : {"sucre  ROUX", "creme fraiche", "Sel"}) {
        bool refused = false;
        try {
            remote.write({LineWrite::Insert, line(label, 1, 1, EntryLine, 0, 2), std::nullopt}, {});
        } catch (const LabelTakenError&) {
            refused = true;
        }
        EXPECT_EQ(refused, std::string(label) != "Sel") << label;
    }
    EXPECT_EQ(server
                  ->query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1 AND type = 0 AND "
                          "identite IS NULL",
                          {shopId})
                  .integer(0, 0),
              0);
}

// Another client inserting lines with ids of its own (the next ones the program would give, or far
// past them) never blocks the program's next saves: ids are taken past the highest in use.
TEST_F(StockStoreTest, IdsAreTakenPastTheHighestIdAnotherClientUsed) {
    ServerStore& remote = static_cast<ServerStore&>(*stores[1]);
    const WriteOutcome first =
        remote.write({LineWrite::Insert, line("Riz", 1, 1, SaleLine, 0, 1), std::nullopt}, {});
    ASSERT_TRUE(first.written);
    ServerConnection psql(serverConnectionString());
    for (const std::int64_t id : {*first.written->id + 1, *first.written->id + 50}) {
        psql.execute(
            "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) VALUES "
            "($1, $2, 'Sel', -1, 1, '2024-05-17T10:00:00.000', 2)",
            {shopId, id});
        const WriteOutcome next =
            remote.write({LineWrite::Insert, line("Riz", 1, 1, SaleLine, 0, 2), std::nullopt}, {});
        ASSERT_TRUE(next.written);
        EXPECT_EQ(*next.written->id, id + 1);
    }
}

// Another client inserts the id a save is about to take while the save runs (its line not yet
// committed when the save picked the id): the save takes the next id, whether it is made online or
// sent from a till's journal; nothing is refused.
TEST_F(StockStoreTest, AnIdTakenByAnotherClientDuringASaveMakesTheSaveTakeTheNextOne) {
    auto till = std::make_shared<ServerConnection>(serverConnectionString());
    const std::int64_t tillPid = till->query("SELECT pg_backend_pid()").integer(0, 0);
    ServerStore remote(till, shopId);
    using Save = std::function<std::optional<std::int64_t>(const Article&)>;
    const std::vector<std::pair<const char*, Save>> roads{
        {"online",
         [&](const Article& sale) {
             return remote
                 .write({LineWrite::Insert, sale, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                        {plain(SaleLine)})
                 .written->id;
         }},
        {"from the journal", [&](const Article& sale) {
             JournaledWrite journaled;
             journaled.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
             journaled.write = {LineWrite::Insert, sale, journaled.key};
             journaled.write.line.id = ShopJournal::kOfflineIdBase + 1;
             const JournalAnswer answer = sendJournaledWrite(*till, shopId, journaled);
             EXPECT_FALSE(answer.refused) << answer.refused->reason.toStdString();
             return answer.storedId;
         }}};
    ServerConnection psql(serverConnectionString());
    for (const auto& entry : roads) {
        // (Not a structured binding: the thread below captures them.)
        const char* road = entry.first;
        const Save& save = entry.second;
        const std::int64_t highest =
            psql.query("SELECT coalesce(max(id), 0) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
                .integer(0, 0);
        psql.execute("BEGIN");
        psql.execute(
            "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type) VALUES "
            "($1, $2, 'Sel', -1, 1, '2024-05-17T10:00:00.000', 2)",
            {shopId, highest + 1});
        std::optional<std::int64_t> saved;
        std::string failure;
        std::thread saving([&] {
            try {
                saved = save(line("Riz", -2, 1, SaleLine, 0, 3));
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        // The save waits on the other client's line: then that client commits.
        ServerConnection watcher(serverConnectionString());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return watcher
                           .query(
                               "SELECT 1 FROM pg_stat_activity WHERE pid = $1 AND wait_event_type = 'Lock'",
                               {tillPid})
                           .rows() > 0;
            },
            10000))
            << road;
        psql.execute("COMMIT");
        saving.join();
        EXPECT_EQ(failure, "") << road;
        EXPECT_EQ(saved, highest + 2) << road;
    }
    EXPECT_EQ(
        psql.query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId}).integer(0, 0), 4);
}

// A till's link goes quiet in the middle of a save, its line inserted and not yet committed (the
// shop's id counter locked): the server ends that transaction within half the read limit, and
// another till's save goes through instead of waiting on the lock until it gives up.
TEST_F(StockStoreTest, ATillWhoseLinkGoesQuietMidSaveHoldsNoOtherTillBack) {
    ServerConnection::setReadLimitMs(3000);
    ServerProxy proxy(serverConnectionString(), supportDir());
    auto quiet = std::make_shared<ServerConnection>(proxy.connectionString());
    quiet->execute("BEGIN");
    writeServerLineInTransaction(*quiet, shopId,
                                 {LineWrite::Insert, line("Sel", -1, 1, SaleLine, 0, 1), std::nullopt}, {});
    proxy.hold();
    std::string failure;
    std::optional<std::int64_t> saved;
    try {
        ServerStore other(std::make_shared<ServerConnection>(serverConnectionString()), shopId);
        saved = other.write({LineWrite::Insert, line("Riz", -2, 1, SaleLine, 0, 2), std::nullopt}, {})
                    .written->id;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    proxy.release();
    ServerConnection::setReadLimitMs(ServerConnection::kReadLimitMs);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(saved);
    EXPECT_EQ(server->query("SELECT libelle FROM boutiquier_lignes WHERE boutique = $1", {shopId}).text(0, 0),
              "Riz");
    EXPECT_THROW(quiet->execute("COMMIT"), ServerError);
}

// Two tills (two real connections) press "Enregistrer" on the same new inventory label at once:
// one line is stored, the other save is refused, round after round, on each store.
TEST_F(StockStoreTest, TwoWritersSavingOneInventoryLabelAtOnceStoreOneLine) {
    auto race = [&](const std::function<std::unique_ptr<StockStore>()>& open, const char* name) {
        for (int round = 0; round < 8; ++round) {
            std::atomic<int> stored = 0, refused = 0, ready = 0;
            auto till = [&] {
                std::unique_ptr<StockStore> store = open();
                ++ready;
                while (ready < 2) {
                }
                try {
                    store->write({LineWrite::Insert,
                                  line(QStringLiteral("Riz %1").arg(round), 1, 1, EntryLine, 0, round),
                                  std::nullopt},
                                 {plain(EntryLine)});
                    ++stored;
                } catch (const LabelTakenError&) {
                    ++refused;
                }
            };
            std::thread one(till), two(till);
            one.join();
            two.join();
            EXPECT_EQ(stored, 1) << name << " round " << round;
            EXPECT_EQ(refused, 1) << name << " round " << round;
        }
    };
    // Another path to the same file: a connection of its own.
    const QString samePath = supportDir() + QStringLiteral("/./shop.db");
    ConnectionPtr second = ConnectionFactory::instance().open(samePath);
    std::atomic<int> opened = 0;
    race(
        [&]() -> std::unique_ptr<StockStore> {
            return std::make_unique<SqliteStore>(opened++ % 2 ? second : file);
        },
        "file");
    race(
        [&]() -> std::unique_ptr<StockStore> {
            return std::make_unique<ServerStore>(std::make_shared<ServerConnection>(serverConnectionString()),
                                                 shopId);
        },
        "server");
    for (const auto& store : stores)
        EXPECT_EQ(store->fetch(plain(EntryLine)).lines.size(), 8u);
    ConnectionFactory::instance().close(samePath);
}

TEST_F(StockStoreTest, ASaveSentTwiceStoresOneLine) {
    ServerStore& remote = static_cast<ServerStore&>(*stores[1]);
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const LineWrite save{LineWrite::Insert, line("Riz", 3, 2, SaleLine, 0, 1), key};
    const WriteOutcome first = remote.write(save, {plain(SaleLine)});
    // Its answer was lost: the till sends it again, with the same key.
    const WriteOutcome again = remote.write(save, {plain(SaleLine)});
    ASSERT_TRUE(first.written && again.written);
    EXPECT_EQ(rowText(*first.written), rowText(*again.written));
    EXPECT_EQ(remote.fetch(plain(SaleLine)).lines.size(), 1u);
    // Another save is another line, even when it says the same.
    remote.write({LineWrite::Insert, save.line, QUuid::createUuid().toString(QUuid::WithoutBraces)}, {});
    EXPECT_EQ(remote.fetch(plain(SaleLine)).lines.size(), 2u);
}

TEST_F(StockStoreTest, TwoTillsWritingAtOnceLoseAndDoubleNothing) {
    // Two tills on one shop, each with its own connection, 1,000 writes each at the same time.
    auto till = [&](int seed, std::vector<std::int64_t>& kept) {
        ServerStore store(std::make_shared<ServerConnection>(serverConnectionString()), shopId);
        std::mt19937 random(static_cast<unsigned>(seed));
        for (int step = 0; step < 1000; ++step) {
            const unsigned choice = kept.empty() ? 0 : random() % 10;
            if (choice >= 8) {
                const size_t at = random() % kept.size();
                Article gone = blankArticle();
                gone.id = kept[at];
                store.write({LineWrite::Delete, gone, std::nullopt}, {});
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (choice >= 5) {
                Article changed = line(QStringLiteral("Till %1").arg(seed),
                                       static_cast<std::int64_t>(random() % 50), 1.25, SaleLine, 0, step);
                changed.id = kept[random() % kept.size()];
                store.write({LineWrite::Update, changed, std::nullopt}, {kArticles});
            } else {
                const WriteOutcome added = store.write(
                    {LineWrite::Insert, line(QStringLiteral("Till %1").arg(seed), 1, 2, SaleLine, 0, step),
                     QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {plain(SaleLine), kArticles});
                kept.push_back(*added.written->id);
            }
        }
    };
    std::vector<std::int64_t> first, second;
    std::thread one([&] { till(1, first); });
    std::thread two([&] { till(2, second); });
    one.join();
    two.join();
    std::vector<std::int64_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    std::sort(expected.begin(), expected.end(), std::greater<>());
    std::vector<std::int64_t> stored;
    for (const Article& a : stores[1]->fetch(plain(SaleLine)).lines)
        stored.push_back(*a.id);
    EXPECT_EQ(stored, expected); // every kept line once, in order, nothing else
    EXPECT_EQ(std::adjacent_find(stored.begin(), stored.end()), stored.end());
}

TEST_F(StockStoreTest, TheServerSchemaIsMadeOnceAndANewerOneIsRefused) {
    prepareServerDatabase(*server); // again: nothing changes
    EXPECT_EQ(server->query("SELECT max(version) FROM boutiquier_schema").integer(0, 0),
              ServerSchema::kVersion);
    // A database a newer program has upgraded is left alone, with a French reason.
    ServerConnection other(serverConnectionString());
    other.execute("BEGIN");
    other.execute("UPDATE boutiquier_schema SET version = 99");
    try {
        prepareServerDatabase(other);
        ADD_FAILURE() << "a newer schema was accepted";
    } catch (const ServerError& error) {
        EXPECT_NE(std::string(error.what()).find("version plus récente"), std::string::npos) << error.what();
    }
    other.execute("ROLLBACK");
}

TEST_F(StockStoreTest, AServerOutOfReachIsSaidInFrench) {
    try {
        ServerConnection unreachable(QStringLiteral("host=/nonexistent dbname=boutiquier user=nobody"));
        ADD_FAILURE() << "connected to nothing";
    } catch (const ServerError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("connexion au serveur impossible", 0), 0u) << error.what();
        // On one line, as a window shows it (libpq breaks and indents its own).
        EXPECT_EQ(std::string(error.what()).find_first_of("\n\t"), std::string::npos) << error.what();
    }
}

TEST_F(StockStoreTest, AListsFirstScreenfulComesFirstInBothStoresAndAServerReadStopsWhenInterrupted) {
    ShopSnapshot shop;
    for (int i = 1; i <= 1200; ++i) {
        shop.lines.push_back(line(QStringLiteral("Article %1").arg(i % 300), i, 1.5, i % 3, 0, i));
        shop.lines.back().id = i;
    }
    shop.lastId = 1200;
    writeFileLines(*file, shop);
    writeServerShopLines(*server, shopId, shop);
    for (const auto& store : stores) {
        SCOPED_TRACE(store == stores[0] ? "file" : "server");
        for (const FetchParams& list : {kArticles, plain(EntryLine)}) {
            std::optional<FetchedLines> first;
            ReadOptions options;
            options.firstRowCount = 100;
            options.firstRows = [&](FetchedLines rows) { first = std::move(rows); };
            const FetchedLines whole = store->fetch(list, options);
            ASSERT_TRUE(first.has_value());
            EXPECT_EQ(rowsText(whole), rowsText(store->fetch(list))); // the same read, whole
            EXPECT_EQ(rowsText(*first), rowsText(whole).mid(0, 100));
        }
    }

    // A long read on the server (a minute's sleep) stops when interrupted from another thread.
    const BuiltStatement slow{"SELECT id, libelle, quantite, prix, date, type, quantite_minimale FROM "
                              "boutiquier_lignes CROSS JOIN pg_sleep(60) WHERE boutique = $1",
                              {shopId}};
    ReadInterruption interruption;
    ReadOptions options;
    options.interruption = &interruption;
    std::atomic<bool> interrupted = false, ended = false;
    std::thread reading([&] {
        try {
            readServerLines(*server, slow, options);
        } catch (const ReadInterrupted&) {
            interrupted = true;
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    interruption.interrupt();
    for (int waited = 0; !ended && waited < 300; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(ended) << "the read did not stop within 30 s";
    reading.join();
    EXPECT_TRUE(interrupted);
    // The connection goes on, and no later statement is cancelled.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(server->query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
                      .integer(0, 0),
                  1200);
}
