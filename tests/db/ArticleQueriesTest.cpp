/*
 * Checks the SQL built for the article lists and writes, then runs it on real shop files in a
 * temporary folder. The first test compares statements without opening a database. The others go
 * through the fixture, which selects "shop" and waits for the asynchronous calls to end. Several
 * write the shop's file directly with SQL first, as another program would, then check which rows
 * the lists show and how many they count as unreadable. Lists come newest id first, so the
 * expected values also check the order.
 */
#include "db/ArticleQueries.h"
#include "core/AppState.h"
#include "db/ArticleSchema.h"
#include "db/StockDatabase.h"
#include "support/Await.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

Article line(const QString& libelle, std::int64_t quantite, double prix, std::int64_t type,
             std::int64_t minimum = 0) {
    return stockLine(libelle, quantite, prix, type, minimum);
}

// Gives one "label=quantity" text per article in the order received, so one comparison checks
// content, sums and order.
QStringList labelsAndQuantities(const std::vector<Article>& articles) {
    QStringList out;
    for (const Article& a : articles)
        out << QStringLiteral("%1=%2").arg(a.libelle).arg(a.quantite);
    return out;
}
} // namespace

TEST(ArticleStatementsTest, StatementsAndBoundValues) {
    struct Case {
        BuiltStatement built;
        const char* sql;
        size_t values;
    };
    Article stored = line("Riz", 3, 1.5, 1);
    stored.id = 7;
    // Starts from the "Articles" list and adds only a label, which is enough to switch from the
    // kept sums to a sum of that label's lines.
    FetchParams oneLabel = kArticles;
    oneLabel.label = QStringLiteral("Riz");
    const Case cases[] = {
        {buildFetchStatement(plain(2)), "SELECT * FROM articles WHERE type = ? ORDER BY id DESC", 1},
        // Every label: from the sums the file keeps, the labels not summed exactly from their lines.
        {buildFetchStatement(kArticles),
         "SELECT libelle, stock AS quantite, prix, quantite_minimale, date, type, id AS id_ordre FROM "
         "sommes_par_libelle WHERE (typeof(stock) = 'integer' OR libelle IS NULL) UNION ALL SELECT "
         "libelle, "
         "somme_stock(quantite) "
         "as quantite, prix, MAX(quantite_minimale) as quantite_minimale, date, type, id as id_ordre FROM "
         "articles WHERE libelle IN (SELECT libelle FROM sommes_par_libelle WHERE typeof(stock) <> "
         "'integer') GROUP BY libelle ORDER BY id_ordre DESC",
         0},
        {buildFetchStatement(kCritical),
         "SELECT libelle, stock AS quantite, prix, quantite_minimale, date, type, id AS id_ordre FROM "
         "sommes_par_libelle WHERE (typeof(stock) = 'integer' OR libelle IS NULL) AND stock <= "
         "quantite_minimale UNION ALL SELECT "
         "libelle, somme_stock(quantite) as quantite, prix, MAX(quantite_minimale) as quantite_minimale, "
         "date, type, id as id_ordre FROM articles WHERE libelle IN (SELECT libelle FROM "
         "sommes_par_libelle WHERE typeof(stock) <> 'integer') GROUP BY libelle HAVING somme_stock(quantite) "
         "<= "
         "MAX(quantite_minimale) ORDER BY id_ordre DESC",
         0},
        // One label (read back after a write): summed from its lines.
        {buildFetchStatement(oneLabel),
         "SELECT libelle, somme_stock(quantite) as quantite, prix, MAX(quantite_minimale) as "
         "quantite_minimale, date, type, id as id_ordre FROM articles WHERE libelle = ? GROUP BY libelle "
         "ORDER BY id DESC",
         1},
        {buildInsertStatement(line("Riz", 3, 1.5, 1)),
         "INSERT INTO articles (id, libelle, quantite, prix, date, type, quantite_minimale) VALUES (NULL, ?, "
         "?, ?, ?, ?, ?)",
         6},
        {buildUpdateStatement(stored),
         "UPDATE articles SET id = ?, libelle = ?, quantite = ?, prix = ?, date = ?, type = ?, "
         "quantite_minimale = ? "
         "WHERE id = ?",
         8},
        {buildDeleteStatement(7), "DELETE FROM articles WHERE id = ?", 1},
    };
    // Only the number of bound values is compared here; their positions are checked below for the
    // update, where the id is bound twice.
    for (const Case& c : cases) {
        EXPECT_EQ(c.built.sql, c.sql);
        EXPECT_EQ(c.built.values.size(), c.values) << c.sql;
    }
    // The values follow the SET columns, so index 4 is the date, bound as text with its six
    // microsecond digits. The id comes first as a column and last for the WHERE, which makes 7 + 1
    // = 8 values.
    const BuiltStatement update = buildUpdateStatement(stored);
    EXPECT_EQ(std::get<std::int64_t>(update.values.front()), 7);
    EXPECT_EQ(std::get<QString>(update.values[4]), QStringLiteral("2024-05-17T14:03:22.123456"));
    EXPECT_EQ(std::get<std::int64_t>(update.values.back()), 7);
}

class ArticleQueriesTest : public TempSupportDir {
  protected:
    // The base set-up runs first. The id selected is the same "shop" that the inserts and the
    // direct file writes name.
    void SetUp() override {
        TempSupportDir::SetUp();
        AppState::instance().selectedBoutiqueId.set(QStringLiteral("shop"));
    }
    std::int64_t insert(const Article& a) { return await(insertLine("shop", a)); }
    // Drops the count of unreadable rows; tests that check it call fetchLines themselves.
    std::vector<Article> fetch(const FetchParams& p) { return await(fetchLines(p)).lines; }
};

TEST_F(ArticleQueriesTest, HavingWithoutGroupIsRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(awaitError(fetchLines(
                  FetchParams{true, std::nullopt, true, std::nullopt, "shop", std::nullopt, std::nullopt})),
              "HAVING clauses are only permitted when using a groupBy clause");
    // No shop is held, so the refusal came before any file was opened.
    EXPECT_EQ(StockDatabase::instance().heldShopId(), std::nullopt);
}

TEST_F(ArticleQueriesTest, StockPerLabelSumsEveryKindAndGroupsByExactText) {
    // A shop without lines gives empty lists, not an error, in all three views.
    for (const auto& p : {kArticles, kCritical, plain(0)})
        EXPECT_TRUE(fetch(p).empty());
    // The three kinds add up in one label: 20 + 10 - 5 = 25. These inserts also leave the table in
    // place for the direct INSERT below.
    insert(line("Riz", 20, 2.0, EntryLine));
    insert(line("Riz", 10, 2.0, PurchaseLine));
    insert(line("Riz", -5, 2.5, SaleLine));
    // Labels this program would not write beside "Riz", as another program may have.
    sqliteExec(StockDatabase::shopFilePath("shop"),
               "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES "
               "('riz', 1, 1.0, '2024-05-17T14:03:22.123456', 0, 0), "
               "('Riz ', 2, 1.0, '2024-05-17T14:03:22.123456', 0, 0)");
    // Case and a trailing space make separate labels. "Riz " has the newest id, then "riz", then
    // the three "Riz" lines.
    EXPECT_EQ(labelsAndQuantities(fetch(kArticles)), QStringList({"Riz =2", "riz=1", "Riz=25"}));
    EXPECT_EQ(labelsAndQuantities(fetch(plain(2))), QStringList({"Riz=-5"}));
    // The list of one kind shows lines, not sums: the entry of 20 and the two rows written
    // directly. The last is the oldest, whose date must come back from its text with the
    // microseconds intact.
    const auto entries = fetch(plain(0));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_GT(*entries[0].id, *entries[1].id);
    EXPECT_EQ(entries[2].date, *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22, 123456));
}

TEST_F(ArticleQueriesTest, CriticalUsesTheLargestMinimumOfTheLabel) {
    // Equal to the minimum is critical; one above is not.
    insert(line("Égal", 5, 1.0, EntryLine, 5));
    insert(line("Au-dessus", 6, 1.0, EntryLine, 5));
    // The minimum sits on the inventory line; later purchases and sales carry 0.
    insert(line("Sucre", 10, 1.0, EntryLine, 8));
    insert(line("Sucre", 2, 1.0, PurchaseLine));
    // The stock is 10 + 2 - 4 = 8, and the largest minimum is 8, so "Sucre" is critical. Taking
    // the minimum of the latest line, 0, would leave it out.
    insert(line("Sucre", -4, 1.0, SaleLine));
    EXPECT_EQ(labelsAndQuantities(fetch(kCritical)), QStringList({"Sucre=8", "Égal=5"}));
    for (const Article& a : fetch(kArticles))
        if (a.libelle == "Sucre") {
            EXPECT_EQ(a.quantite_minimale, 8);
            // A row of the stock view stands for a label, not for one stored line, so it carries
            // no id that an update or a delete could use.
            EXPECT_FALSE(a.id.has_value());
        }
}

TEST_F(ArticleQueriesTest, WritesReportTheirRowsAndIdsAreNeverReused) {
    const auto first = insert(line("A", 1, 1.0, EntryLine));
    const auto second = insert(line("B", 1, 1.0, EntryLine));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(await(deleteLine("shop", second)), 1);
    // SQLite without AUTOINCREMENT would take the highest remaining id plus one, which is `second`
    // again. A deleted id must not come back for another line.
    EXPECT_EQ(insert(line("C", 1, 1.0, EntryLine)), second + 1);
    Article changed = line("A2", 9, 3.25, EntryLine, 4);
    changed.id = first;
    EXPECT_EQ(await(updateLine("shop", changed)), 1);
    // An unknown id changes 0 rows and is not an error. The update must not insert the line
    // either: only "A2" and "C" are left below.
    changed.id = 999;
    changed.libelle = "Absente";
    EXPECT_EQ(await(updateLine("shop", changed)), 0);
    EXPECT_EQ(await(deleteLine("shop", 999)), 0);
    // Newest first: "C" is at index 0 and the changed line, which kept its id, at index 1.
    const auto entries = fetch(plain(0));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].libelle, "A2");
    EXPECT_EQ(entries[1].quantite_minimale, 4);
    EXPECT_EQ(entries[1].prix, 3.25);
}

namespace {
// The selected shop's file as another program may have written it: the table, then `insert`.
void writeShopFile(const QString& insert) {
    // Meant to run before anything is fetched, so that the program finds the file already filled
    // when it opens it.
    sqliteExec(StockDatabase::shopFilePath("shop"),
               QString::fromStdString(ArticleSchema::createTable()) + "; PRAGMA user_version = 1; " + insert);
}
} // namespace

TEST_F(ArticleQueriesTest, ATableWithoutArticlesFails) {
    const QString path = StockDatabase::shopFilePath("shop");
    sqliteExec(path, "CREATE TABLE autre (x); PRAGMA user_version = 1");
    // Only the presence of an error is required, not its text: a missing table must not pass for
    // an empty shop.
    EXPECT_NE(awaitError(fetchLines(plain(0))), "");
}

TEST_F(ArticleQueriesTest, UnreadableRowsAreLeftOutAndCountedEveryOtherRowIsRead) {
    writeShopFile("INSERT INTO articles (libelle, quantite, prix, date) VALUES "
                  "('Riz', 2, 1.0, '2024-01-01T00:00:00.000'),"
                  "('Sel', 'beaucoup', 1.0, '2024-01-01T00:00:00.000'),"
                  "('Thé', 1, 1.0, '01/02/2024'),"
                  "('Riz', 3, 1.0, '2024-01-02T00:00:00.000')");
    // The rows name no type, yet they are expected in the list of kind 0, so this relies on the
    // table's default. "Sel" fails on its quantity and "Thé" on its date.
    const FetchedLines plainLines = await(fetchLines(plain(0)));
    EXPECT_EQ(labelsAndQuantities(plainLines.lines), QStringList({"Riz=3", "Riz=2"}));
    EXPECT_EQ(plainLines.unreadable, 2u);
    // The log line gives the count and a single reason, so the reason of either bad row is
    // accepted.
    EXPECT_TRUE(
        logs.contains("⚠️ Lignes illisibles ignorées : 2 (invalid date format: \"01/02/2024\")") ||
        logs.contains("⚠️ Lignes illisibles ignorées : 2 (type error: column \"quantite\" holds TEXT, "
                      "expected an integer)"))
        << logs.join('\n').toStdString();
    // In the stock view, only the labels whose own rows cannot be read are left out.
    const FetchedLines stock = await(fetchLines(kArticles));
    // The bad rows belong to other labels, so "Riz" keeps its full sum, 2 + 3 = 5.
    EXPECT_EQ(labelsAndQuantities(stock.lines), QStringList("Riz=5"));
    EXPECT_EQ(stock.unreadable, 2u);
}

// A table another program made without the program's NOT NULL rules: a row with a column left NULL
// is counted among the unreadable ones, in its kind's list and in "Articles", never hidden.
TEST_F(ArticleQueriesTest, RowsWithNullColumnsAreCountedAsUnreadable) {
    struct Case {
        const char* name;
        const char* row; // (libelle, quantite, prix, date, type)
        // The kind whose list is read as well, or -1 when the row's type is NULL: `type = ?`
        // matches no NULL, so no such list would hold the row.
        std::int64_t type;
        QStringList stock; // "Articles" once the row is left out
    };
    // A bad row takes its whole label out of the stock view. When it shares "Riz" with the good
    // row, nothing is left; under "Sel" or no label, "Riz=2" stays.
    const Case cases[] = {
        {"no label", "(NULL, 2, 1.0, '2024-01-02T00:00:00.000', 1)", 1, {"Riz=2"}},
        {"no quantity", "('Riz', NULL, 1.0, '2024-01-02T00:00:00.000', 1)", 1, {}},
        {"no price", "('Riz', 2, NULL, '2024-01-02T00:00:00.000', 1)", 1, {}},
        {"no date", "('Riz', 2, 1.0, NULL, 1)", 1, {}},
        {"no kind", "('Sel', 2, 1.0, '2024-01-02T00:00:00.000', NULL)", -1, {"Riz=2"}},
        {"every column", "(NULL, NULL, NULL, NULL, NULL)", -1, {"Riz=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a shop without a table, or the plain CREATE TABLE below would fail on
        // the one from the case before.
        restart();
        // No minimum is given and the column has no default, so it is NULL in the good row too.
        // That row must still be read: a missing minimum alone does not make a line unreadable.
        sqliteExec(
            StockDatabase::shopFilePath("shop"),
            QString("CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, libelle TEXT, quantite "
                    "INTEGER, prix REAL, date TEXT, type INTEGER, quantite_minimale INTEGER); "
                    "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES "
                    "('Riz', 2, 1.0, '2024-01-01T00:00:00.000', 1), ") +
                c.row);
        if (c.type >= 0) {
            const FetchedLines lines = await(fetchLines(plain(c.type)));
            EXPECT_EQ(labelsAndQuantities(lines.lines), QStringList("Riz=2"));
            EXPECT_EQ(lines.unreadable, 1u);
        }
        const FetchedLines stock = await(fetchLines(kArticles));
        EXPECT_EQ(labelsAndQuantities(stock.lines), c.stock);
        // Only a lower bound: what matters here is that the bad row is reported, not how many
        // times the stock view counts it.
        EXPECT_GE(stock.unreadable, 1u);
    }
}

TEST_F(ArticleQueriesTest, ALabelPastThe64BitRangeIsShownAtItsBoundAndOthersStay) {
    // Two times 5000000000000000000 is 10^19, past the 64-bit limit of about 9.22 × 10^18, and the
    // same holds below zero for "Sel". "Thé" is an ordinary label that must not suffer from them.
    writeShopFile("INSERT INTO articles (libelle, quantite, prix, date, quantite_minimale) VALUES "
                  "('Riz', 5000000000000000000, 1.0, '2024-01-01T00:00:00.000', 0),"
                  "('Riz', 5000000000000000000, 1.0, '2024-01-01T00:00:00.000', 0),"
                  "('Sel', -5000000000000000000, 1.0, '2024-01-01T00:00:00.000', 0),"
                  "('Sel', -5000000000000000000, 1.0, '2024-01-01T00:00:00.000', 0),"
                  "('Thé', 1, 1.0, '2024-01-01T00:00:00.000', 4)");
    const std::vector<Article> stock = fetch(kArticles);
    ASSERT_EQ(stock.size(), 3u);
    EXPECT_EQ(labelsAndQuantities(stock),
              QStringList({"Thé=1", QString("Sel=%1").arg(INT64_MIN), QString("Riz=%1").arg(INT64_MAX)}));
    // A sum held at either bound is recognised as overflowing from its value alone: "Sel" at the
    // lowest, "Riz" at the highest.
    EXPECT_TRUE(isOverflowingSum(stock[1].quantite));
    EXPECT_TRUE(isOverflowingSum(stock[2].quantite));
    // The critical page keeps its rule: a sum far below the minimum is critical, far above is not.
    EXPECT_EQ(labelsAndQuantities(fetch(kCritical)),
              QStringList({"Thé=1", QString("Sel=%1").arg(INT64_MIN)}));
}

TEST_F(ArticleQueriesTest, MemoryIsNeverSizedByTheHighestId) {
    // A single row with id 40000000: a size guessed from the highest id would reserve room for
    // forty million articles.
    writeShopFile("INSERT INTO articles (id, libelle, quantite, prix, date) VALUES "
                  "(40000000, 'Riz', 1, 1.0, '2024-01-01T00:00:00.000')");
    ConnectionPtr connection = await(StockDatabase::instance().database("shop"));
    const BuiltStatement built = buildFetchStatement(plain(0));
    // The connection and the statement are passed as parameters because a coroutine copies those
    // into its frame. Captures would stay in the lambda object, which would then have to outlive
    // the coroutine.
    const size_t hint = await([](ConnectionPtr c, BuiltStatement statement) -> QCoro::Task<size_t> {
        auto work = DatabaseWorker::instance().run(
            [c, statement] { return c->rowCountHint(statement.sql, statement.rowsOf); });
        co_return co_await std::move(work);
    }(connection, built));
    EXPECT_EQ(hint, 1u);
    // The hint alone is not enough: the list actually returned must not have reserved far more
    // than its one line.
    EXPECT_LT(fetch(plain(0)).capacity(), 1000u);
}

TEST_F(ArticleQueriesTest, AFileMadeByTheSqliteShellIsRead) {
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    QProcess process;
    // The file path and the SQL are separate arguments, which QProcess passes on as they are, so
    // the quotes in the SQL need no escaping.
    process.start(shell,
                  {StockDatabase::shopFilePath("shop"),
                   QString::fromStdString(ArticleSchema::createTable()) +
                       ";PRAGMA user_version=1;"
                       "INSERT INTO articles (libelle,quantite,prix,date,type,quantite_minimale) VALUES "
                       "('Crème',4,1500,'2024-05-17T14:03:22.123',0,2),"
                       "('Crème',-1,2.5,'2024-05-18T09:00:00.000',2,0);"});
    // Also false when the shell could not be started, so the exit code below is that of a finished
    // run.
    ASSERT_TRUE(process.waitForFinished());
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const auto entries = fetch(plain(0));
    ASSERT_EQ(entries.size(), 1u);
    // The price was written as the whole number 1500 and must still be read as a real. The second
    // line is of kind 2, so it is absent from this list.
    EXPECT_EQ(entries[0].prix, 1500.0);
    EXPECT_EQ(entries[0].libelle, "Crème");
    // The shell made only the articles table, while this list reads from sommes_par_libelle, so
    // the program must have made the sums itself: 4 - 1 = 3.
    EXPECT_EQ(labelsAndQuantities(fetch(kArticles)), QStringList({"Crème=3"}));
}
