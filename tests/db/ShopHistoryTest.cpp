// The history of a shop file's lines: every change and deletion, whoever makes it (this program,
// the sqlite3 shell on the same file), kept with the line as it was, when and by whom; a deleted
// line written again; a history row another program changes or removes breaks the chain from it.
#include "db/ShopHistory.h"
#include "db/ArticleSchema.h"
#include "db/StockDatabase.h"
#include "store/OpenShopStore.h"
#include "support/Await.h"
#include "support/Fakes.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <gtest/gtest.h>

namespace {

class ShopHistoryTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        ShopHistory::setWriter({QStringLiteral("Caisse 1"), QStringLiteral("marie")});
        store = openShopStore(QStringLiteral("shop"), std::nullopt);
    }
    void TearDown() override {
        store.reset();
        ShopHistory::setWriter(ShopHistory::defaultWriter());
        TempSupportDir::TearDown();
    }
    QString path() const { return StockDatabase::shopFilePath(QStringLiteral("shop")); }
    std::int64_t insert(const Article& line) {
        return await(store->write(LineWrite{LineWrite::Insert, line, std::nullopt}, {}))
            .written->id.value_or(0);
    }
    ShopHistory::Read history(ShopHistory::Query query = {}) {
        return await(store->run([query](StockStore& stockStore) { return stockStore.history(query); }));
    }
    // "kind label quantity till account" of each entry, newest first.
    static QStringList summary(const ShopHistory::Read& read) {
        QStringList out;
        for (const ShopHistory::Entry& entry : read.entries)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(entry.kind, entry.before.libelle)
                       .arg(entry.before.quantite)
                       .arg(entry.till, entry.account);
        return out;
    }

    std::shared_ptr<ShopStore> store;
};
} // namespace

TEST_F(ShopHistoryTest, EveryChangeAndDeletionOfEachWriterIsKeptWithWhoAndWhatItWas) {
    const std::int64_t riz = insert(stockLine("Riz", 10, 2.5, EntryLine, 3));
    const std::int64_t sel = insert(stockLine("Sel", -2, 1.0, SaleLine));
    insert(stockLine("Thé", -1, 4.0, SaleLine));
    EXPECT_TRUE(history().entries.empty()); // a line typed is no change

    // This program: a change, a deletion.
    Article changed = stockLine("Riz", 12, 2.5, EntryLine, 3);
    changed.id = riz;
    await(store->write(LineWrite{LineWrite::Update, changed, std::nullopt}, {}));
    LineWrite removal;
    removal.kind = LineWrite::Delete;
    removal.line.id = sel;
    await(store->write(removal, {}));
    // The sqlite3 shell: a change, a deletion.
    sqliteShell(path(), "UPDATE articles SET quantite = -3 WHERE libelle = 'Thé';"
                        "DELETE FROM articles WHERE libelle = 'Thé';");

    const ShopHistory::Read read = history();
    EXPECT_TRUE(read.traced);
    EXPECT_EQ(summary(read),
              (QStringList{"suppression Thé -3 autre programme ", "modification Thé -1 autre programme ",
                           "suppression Sel -2 Caisse 1 marie", "modification Riz 10 Caisse 1 marie"}));
    ASSERT_EQ(read.entries.size(), 4u);
    // The change says what the line is now; a deleted line, nothing.
    ASSERT_TRUE(read.entries[3].now);
    EXPECT_EQ(read.entries[3].now->quantite, 12);
    EXPECT_FALSE(read.entries[0].now);
    EXPECT_EQ(read.entries[2].before.prix, 1.0);
    EXPECT_EQ(read.entries[2].before.type, SaleLine);
    EXPECT_TRUE(read.entries[2].moment.startsWith(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_EQ(QStringList(read.tills.begin(), read.tills.end()),
              (QStringList{"Caisse 1", "autre programme"}));
    EXPECT_TRUE(read.integrity.whole);

    // One line's versions, one till's changes.
    EXPECT_EQ(summary(history({riz, std::nullopt, std::nullopt, std::nullopt})),
              QStringList{"modification Riz 10 Caisse 1 marie"});
    EXPECT_EQ(
        history({std::nullopt, std::nullopt, std::nullopt, QStringLiteral("autre programme")}).entries.size(),
        2u);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    EXPECT_TRUE(history({std::nullopt, tomorrow, tomorrow, std::nullopt}).entries.empty());

    // Written again: a new line, itself in the history; the shell's rows sealed on the way.
    Article again = read.entries[2].before;
    again.id.reset();
    LineWrite restoring{LineWrite::Insert, again, std::nullopt};
    restoring.restoresDeleted = true;
    const WriteOutcome restored = await(store->write(restoring, {}));
    ASSERT_TRUE(restored.written);
    EXPECT_NE(restored.written->id, sel);
    EXPECT_EQ(summary(history()).front(), "rétablissement Sel -2 Caisse 1 marie");
    EXPECT_EQ(sqliteRows(path(), "SELECT count(*) FROM historique WHERE empreinte IS NULL"),
              QStringList{"0"});
    EXPECT_EQ(sqliteRows(path(), "SELECT libelle, quantite FROM articles ORDER BY id"),
              (QStringList{"Riz|12", "Sel|-2"}));
}

// Another program changes, removes or unseals a row of the history: the chain breaks from that row.
TEST_F(ShopHistoryTest, AHistoryRowChangedOrRemovedByAnotherProgramIsFoundFromThatRow) {
    struct Case {
        const char* name;
        const char* sql;
        std::int64_t brokenFrom;
    };
    const std::vector<Case> cases{
        {"a quantity made smaller", "UPDATE historique SET quantite = 1 WHERE id = 2", 2},
        {"a till renamed", "UPDATE historique SET poste = 'Caisse 2' WHERE id = 3", 3},
        {"a row removed", "DELETE FROM historique WHERE id = 2", 2},
        {"the first row removed", "DELETE FROM historique WHERE id = 1", 1},
        {"the last row removed", "DELETE FROM historique WHERE id = 4", 4},
        {"a hash taken away", "UPDATE historique SET empreinte = NULL WHERE id = 2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        await(StockDatabase::instance().closeDatabase());
        QFile::remove(path());
        store = openShopStore(QStringLiteral("shop"), std::nullopt);
        Article line = stockLine("Riz", 10, 2.5, SaleLine);
        line.id = insert(line);
        for (int change = 1; change <= 4; ++change) {
            line.quantite = 10 + change;
            await(store->write(LineWrite{LineWrite::Update, line, std::nullopt}, {}));
        }
        ASSERT_TRUE(history().integrity.whole);
        sqliteShell(path(), QString::fromUtf8(c.sql));
        const ShopHistory::Integrity integrity = history().integrity;
        EXPECT_FALSE(integrity.whole);
        EXPECT_EQ(integrity.brokenFrom, c.brokenFrom);
    }
}

// The history keeps the months asked for: older rows are summed up (how many of each kind, till
// when) when the file opens, the chain checked on from the last of them; a chain broken among
// them keeps them.
TEST_F(ShopHistoryTest, RowsOlderThanTheMonthsKeptAreSummedUpAndTheChainStillChecked) {
    FakeClock clock(*LocalDateTime::fromParts(2022, 1, 10, 10, 0, 0));
    ShopHistory::setKeptMonths(24);
    const auto reopen = [&] {
        store.reset();
        await(StockDatabase::instance().closeDatabase());
        store = openShopStore(QStringLiteral("shop"), std::nullopt);
        return history();
    };
    Article riz = stockLine("Riz", 10, 2.5, SaleLine);
    riz.id = insert(riz);
    const std::int64_t sel = insert(stockLine("Sel", -1, 1.0, SaleLine));
    for (const std::int64_t quantity : {11, 12}) {
        riz.quantite = quantity;
        await(store->write(LineWrite{LineWrite::Update, riz, std::nullopt}, {}));
    }
    clock.set(*LocalDateTime::fromParts(2023, 6, 1, 9, 0, 0));
    riz.quantite = 13;
    await(store->write(LineWrite{LineWrite::Update, riz, std::nullopt}, {}));
    LineWrite removal;
    removal.kind = LineWrite::Delete;
    removal.line.id = sel;
    await(store->write(removal, {}));
    EXPECT_EQ(reopen().entries.size(), 4u); // nothing older than 24 months yet

    clock.set(*LocalDateTime::fromParts(2024, 3, 1, 9, 0, 0));
    const ShopHistory::Read read = reopen();
    EXPECT_EQ(summary(read),
              (QStringList{"suppression Sel -1 Caisse 1 marie", "modification Riz 12 Caisse 1 marie"}));
    EXPECT_EQ(read.summary.changes, 2);
    EXPECT_EQ(read.summary.deletions, 0);
    EXPECT_TRUE(read.summary.until.startsWith("2022-01-10T10:00")) << read.summary.until.toStdString();
    EXPECT_TRUE(read.integrity.whole);
    EXPECT_EQ(reopen().entries.size(), 2u); // summed up once

    // A kept row changed afterwards is still found.
    sqliteShell(path(), "UPDATE historique SET quantite = 99 WHERE id = 3;");
    EXPECT_EQ(history().integrity.brokenFrom, 3);

    // A chain broken among the rows to sum up keeps them.
    clock.set(*LocalDateTime::fromParts(2026, 3, 1, 9, 0, 0));
    EXPECT_EQ(reopen().entries.size(), 2u);
    ShopHistory::setKeptMonths(ShopHistory::kDefaultKeptMonths);
}

// Another program's own table named "historique": left as it is, the lines changed as before, no
// history kept (and the page says so).
TEST_F(ShopHistoryTest, AnotherProgramsTableOfThatNameIsLeftAloneAndChangesStillWork) {
    store.reset();
    await(StockDatabase::instance().closeDatabase());
    QFile::remove(path());
    sqliteShell(path(), QString::fromStdString(ArticleSchema::createTable()) +
                            ";CREATE TABLE historique (quand TEXT, note TEXT);"
                            "INSERT INTO historique VALUES ('hier', 'inventaire fait');"
                            "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES "
                            "('Riz', 3, 1.0, '2024-05-17T10:00:00.000', 2);");
    store = openShopStore(QStringLiteral("shop"), std::nullopt);
    Article riz = stockLine("Riz", 4, 1.0, SaleLine);
    riz.id = 1;
    EXPECT_EQ(await(store->write(LineWrite{LineWrite::Update, riz, std::nullopt}, {})).changedRows, 1);
    EXPECT_EQ(sqliteRows(path(), "SELECT * FROM historique"), QStringList{"hier|inventaire fait"});
    EXPECT_FALSE(history().traced);
}

// Another program changing many lines at once leaves as many rows: a read gives the newest
// kMostEntries and says there are more; the chain holds.
TEST_F(ShopHistoryTest, ManyChangesAtOnceAreReadTheNewestFirstAndSaidToBeMore) {
    insert(stockLine("Riz", -1, 1.0, SaleLine));
    const int lines = static_cast<int>(ShopHistory::kMostEntries) + 50;
    sqliteShell(path(), QStringLiteral(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO articles (libelle, quantite, prix, date, type) SELECT 'Thé ' || i, "
                            "-1, 2.0, '2024-05-17T10:00:00.000', 2 FROM n;"
                            "UPDATE articles SET prix = prix * 2;")
                            .arg(lines - 1));
    const ShopHistory::Read read = history();
    EXPECT_EQ(read.entries.size(), ShopHistory::kMostEntries);
    EXPECT_TRUE(read.more);
    EXPECT_EQ(read.entries.front().row, lines);
    EXPECT_TRUE(read.integrity.whole);
    EXPECT_FALSE(history({1, std::nullopt, std::nullopt, std::nullopt}).more);
}

// Every row summed up, then another program changes a line: its row is sealed on from the summary,
// and the chain holds.
TEST_F(ShopHistoryTest, ARowAfterEverythingWasSummedUpIsChainedToTheSummary) {
    FakeClock clock(*LocalDateTime::fromParts(2022, 1, 10, 10, 0, 0));
    Article riz = stockLine("Riz", 10, 2.5, SaleLine);
    riz.id = insert(riz);
    riz.quantite = 11;
    await(store->write(LineWrite{LineWrite::Update, riz, std::nullopt}, {}));
    clock.set(*LocalDateTime::fromParts(2024, 6, 1, 9, 0, 0));
    store.reset();
    await(StockDatabase::instance().closeDatabase());
    store = openShopStore(QStringLiteral("shop"), std::nullopt);
    ASSERT_TRUE(history().entries.empty());
    ASSERT_EQ(history().summary.changes, 1);
    sqliteShell(path(), "UPDATE articles SET quantite = 12;");
    riz.quantite = 13;
    await(store->write(LineWrite{LineWrite::Update, riz, std::nullopt}, {})); // seals the shell's row
    const ShopHistory::Read read = history();
    EXPECT_EQ(read.entries.size(), 2u);
    EXPECT_TRUE(read.integrity.whole) << *read.integrity.brokenFrom;
}
