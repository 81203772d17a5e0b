#include "db/LabelSums.h"

#include "core/AppState.h"
#include "db/ArticleQueries.h"
#include "db/ArticleSchema.h"
#include "db/Connection.h"
#include "db/DatabaseWorker.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"
#include "support/Await.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {
// A connection of its own on the shop file: this program's functions or none (another program).
class FileWriter final {
  public:
    FileWriter(const QString& path, bool withProgramFunctions) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
        sqlite3_busy_timeout(m_db, 5000);
        if (withProgramFunctions)
            prepareConnection(m_db);
    }
    ~FileWriter() { sqlite3_close_v2(m_db); }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in " + sql);
        }
    }
    // Each row as its columns' types and values.
    QStringList rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        QStringList out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                static const char* const types[] = {"?", "i", "r", "t", "b", "n"};
                columns << QString::fromLatin1(types[sqlite3_column_type(statement, i)]) + QLatin1Char(':') +
                               QString::fromUtf8(
                                   reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
            }
            out << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
        return out;
    }
    sqlite3* handle() const { return m_db; }

  private:
    sqlite3* m_db = nullptr;
};

// What the lists showed before the file kept sums: every line read and grouped.
std::string fileGroupedRead(bool criticalOnly) {
    return std::string("SELECT libelle, somme_stock(quantite), prix, MAX(quantite_minimale), date, type, id "
                       "FROM articles NOT INDEXED GROUP BY libelle ") +
           (criticalOnly ? "HAVING somme_stock(quantite) <= MAX(quantite_minimale) " : "") +
           "ORDER BY id DESC";
}

class LabelSumsTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        AppState::instance().selectedBoutiqueId.set(QStringLiteral("shop"));
    }
    QString path() const { return StockDatabase::shopFilePath(QStringLiteral("shop")); }
    void open() { await(StockDatabase::instance().database(QStringLiteral("shop"))); }
    void close() { await(StockDatabase::instance().closeDatabase()); }
    // The per-label lists read from the sums, against the grouped read of the lines.
    void expectSumsAgreeWithTheLines(const std::string& context) {
        FileWriter reader(path(), true);
        for (bool critical : {false, true})
            ASSERT_EQ(reader.rows(LabelSums::perLabelStatement(critical)),
                      reader.rows(fileGroupedRead(critical)))
                << context << (critical ? " (critical)" : "");
    }
};

// Two writers on the file (one with this program's functions, one without, as another program),
// random inserts, changes and deletes, odd values included: after each write, the lists read from
// the sums equal the grouped read of the lines.
TEST_F(LabelSumsTest, SumsStayEqualToTheGroupedLinesWhoeverWrites) {
    open();
    FileWriter program(path(), true), other(path(), false);
    static const char* const labels[] = {"'Riz'", "'riz'", "'Sel'", "'Thé'", "'Crème'"};
    // Mostly whole numbers; a real, a text, and sums past the 64-bit range now and then.
    static const char* const quantities[] = {"1",
                                             "2",
                                             "-1",
                                             "-3",
                                             "5",
                                             "10",
                                             "-2",
                                             "0",
                                             "2.5",
                                             "'abc'",
                                             "9223372036854775807",
                                             "-9223372036854775807"};
    // Mostly small minimums with ties; no minimum and a text now and then.
    static const char* const minimums[] = {"0", "1", "2", "2", "3", "5", "NULL", "'x'"};
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        auto pick = [&](const auto& values) { return values[random() % std::size(values)]; };
        auto someId = [&]() -> std::string {
            return "(SELECT id FROM articles ORDER BY id LIMIT 1 OFFSET abs(" + std::to_string(random()) +
                   ") % max(1, (SELECT count(*) FROM articles)))";
        };
        for (int step = 0; step < 300; ++step) {
            FileWriter& writer = random() % 2 ? program : other;
            const std::string quantity = pick(quantities), minimum = pick(minimums), label = pick(labels);
            const std::string values = label + ", " + quantity + ", " + std::to_string(random() % 100) +
                                       ".5, '2024-05-1" + std::to_string(random() % 10) + "T10:00:00.000', " +
                                       std::to_string(random() % 3) + ", " + minimum;
            std::string sql;
            switch (random() % 9) {
            case 0:
            case 1:
            case 2:
                sql =
                    "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES (" +
                    values + ")";
                break;
            case 3: // an id below the others, as a program that chooses its ids may write
                sql = "INSERT INTO articles (id, libelle, quantite, prix, date, type, quantite_minimale) "
                      "VALUES ((SELECT coalesce(min(id), 0) - 1 - abs(" +
                      std::to_string(random() % 3) + ") FROM articles), " + values + ")";
                break;
            case 4:
                sql =
                    "UPDATE articles SET quantite = " + quantity + ", prix = prix + 1 WHERE id = " + someId();
                break;
            case 5:
                sql = "UPDATE articles SET quantite_minimale = " + minimum + " WHERE id = " + someId();
                break;
            case 6:
                sql = "UPDATE articles SET libelle = " + label +
                      ", id = (SELECT max(id) + 1 FROM articles) "
                      "WHERE id = " +
                      someId();
                break;
            case 7:
                sql = "DELETE FROM articles WHERE id = " + someId();
                break;
            default: // many lines at once
                sql = random() % 2 ? "UPDATE articles SET prix = prix + 1, quantite_minimale = " + minimum +
                                         " WHERE libelle = " + label
                                   : "DELETE FROM articles WHERE libelle = " + label + " AND quantite < 0";
            }
            writer.exec(sql);
            expectSumsAgreeWithTheLines("seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                                        ": " + sql);
            if (HasFatalFailure())
                return;
        }
        program.exec("DELETE FROM articles");
        EXPECT_EQ(sqliteRows(path(), "SELECT count(*) FROM sommes_par_libelle"), QStringList{"0"});
    }
    // A write that fails leaves the sums as the lines are.
    program.exec("INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Riz', 4, 1.0, '2024-05-17')");
    EXPECT_THROW(program.exec("BEGIN; INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Riz', 4, "
                              "1.0, '2024-05-17'); INSERT INTO articles (id, libelle, quantite, prix, date) "
                              "VALUES ((SELECT max(id) FROM articles), 'x', 1, 1.0, 'y')"),
                 std::runtime_error);
    program.exec("ROLLBACK");
    expectSumsAgreeWithTheLines("after a rollback");
}

// The program reads "Articles" and the critical page from the sums, with the rows and figures of
// the lines.
TEST_F(LabelSumsTest, ArticlesAndTheCriticalPageShowTheSumsOfTheLines) {
    for (const Article& line :
         {stockLine("Riz", 20, 2.0, EntryLine, 10), stockLine("Sel", 4, 1.0, EntryLine, 5),
          stockLine("Riz", -12, 2.5, SaleLine), stockLine("Thé", 3, 4.0, PurchaseLine)})
        await(insertLine(QStringLiteral("shop"), line));
    sqliteExec(path(), "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES "
                       "('Thé', 2.5, 1.0, '2024-05-17T14:03:22.123456', 1, 0)");
    const auto articles = await(fetchLines(kArticles));
    EXPECT_EQ(articles.unreadable, 1); // "Thé" sums to a real number: refused, as before
    QStringList shown;
    for (const Article& a : articles.lines)
        shown << QStringLiteral("%1=%2 min %3").arg(a.libelle).arg(a.quantite).arg(a.quantite_minimale);
    EXPECT_EQ(shown, QStringList({"Sel=4 min 5", "Riz=8 min 10"}));
    QStringList critical;
    for (const Article& a : await(fetchLines(kCritical)).lines)
        critical << a.libelle;
    EXPECT_EQ(critical, QStringList({"Sel", "Riz"}));
}

// Many lines written at once (a file brought in) and a few: the sums made again from every line,
// or kept line by line, equal the grouped read of the lines either way, and the triggers are back
// for the writes after.
TEST_F(LabelSumsTest, LinesWrittenAtOnceLeaveTheSumsEqualToTheLines) {
    for (const std::size_t count : {std::size_t{5}, SqliteStore::kBulkInserts + 7}) {
        SCOPED_TRACE(count);
        await(insertLine(QStringLiteral("shop"), stockLine("Riz", 20, 2.0, EntryLine, 10)));
        std::vector<LineWrite> inserts;
        std::mt19937 random(static_cast<unsigned>(count));
        for (std::size_t i = 0; i < count; ++i) {
            static const char* const labels[] = {"Riz", "Sel", "Thé", "Crème"};
            const std::int64_t type = i % 5 == 0 ? PurchaseLine : SaleLine;
            inserts.push_back(LineWrite{LineWrite::Insert,
                                        stockLine(labels[random() % 4], type == SaleLine ? -1 : 4, 1.5, type),
                                        std::nullopt});
        }
        ConnectionPtr connection = await(StockDatabase::instance().database(QStringLiteral("shop")));
        EXPECT_EQ(await(DatabaseWorker::instance().run(
                      [connection, inserts] { return SqliteStore(connection).insertAll(inserts); })),
                  count);
        expectSumsAgreeWithTheLines("after the inserts");
        await(insertLine(QStringLiteral("shop"), stockLine("Sel", -2, 1.0, SaleLine)));
        expectSumsAgreeWithTheLines("after a save");
        close();
        sqliteExec(path(), "DELETE FROM articles");
    }
}

// A file the sums do not match is put right when it is opened: made by another program, written
// with the triggers gone or turned off, or holding another table of that name.
TEST_F(LabelSumsTest, SumsThatDoNotMatchTheLinesAreMadeAgainAtOpen) {
    const std::string lines =
        "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) "
        "VALUES ('Riz', 7, 1.0, '2024-05-17', 0, 3), ('Sel', 1, 1.0, '2024-05-17', 0, 2), "
        "('Riz', -5, 1.0, '2024-05-18', 2, 0)";
    struct Case {
        const char* name;
        std::function<void(FileWriter&)> change;
    };
    const Case cases[] = {
        {"a file made by another program",
         [&](FileWriter& file) {
             file.exec("DROP TABLE sommes_par_libelle; DROP TABLE articles; " + ArticleSchema::createTable() +
                       "; " + lines);
         }},
        {"a trigger dropped", [&](FileWriter& file) { file.exec("DROP TRIGGER sommes_ajout; " + lines); }},
        {"the triggers turned off",
         [&](FileWriter& file) {
             sqlite3_db_config(file.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
             file.exec(lines);
         }},
        {"another table of that name",
         [&](FileWriter& file) {
             file.exec(lines +
                       "; DROP TABLE sommes_par_libelle; CREATE TABLE sommes_par_libelle (x); INSERT INTO "
                       "sommes_par_libelle VALUES (1)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        AppState::instance().selectedBoutiqueId.set(QStringLiteral("shop"));
        open();
        close();
        {
            FileWriter file(path(), false);
            c.change(file);
        }
        open();
        expectSumsAgreeWithTheLines(c.name);
        QStringList shown;
        for (const Article& a : await(fetchLines(kArticles)).lines)
            shown << QStringLiteral("%1=%2").arg(a.libelle).arg(a.quantite);
        EXPECT_EQ(shown, QStringList({"Sel=1", "Riz=2"}));
        EXPECT_EQ(sqliteRows(path(),
                             "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                             "'sommes\\_%' ESCAPE '\\'"),
                  QStringList{"4"});
        close();
    }
}
} // namespace
