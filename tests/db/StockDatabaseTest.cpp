#include "db/StockDatabase.h"
#include "core/AppState.h"
#include "db/ArticleQueries.h"
#include "db/ArticleSchema.h"
#include "db/AutomaticBackup.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

class StockDatabaseTest : public TempSupportDir {
  protected:
    // The shop the next requests name.
    void select(const std::optional<QString>& id) { m_shop = id.value_or(QString()); }
    QCoro::Task<ConnectionPtr> database() const { return StockDatabase::instance().database(m_shop); }
    QString m_shop;
    QString file(const QString& id) const { return StockDatabase::shopFilePath(id); }
};

TEST_F(StockDatabaseTest, FirstRequestCreatesTheFileWithItsSchema) {
    select("shop");
    await(database());
    EXPECT_TRUE(QFileInfo::exists(QDir(supportDir()).filePath("shop.db")));
    EXPECT_EQ(sqliteRows(file("shop"), "SELECT sql FROM sqlite_master WHERE name = 'articles'"),
              QStringList("CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, libelle TEXT NOT "
                          "NULL, quantite INTEGER "
                          "NOT NULL, prix REAL NOT NULL, date TEXT NOT NULL, type INTEGER DEFAULT 0, "
                          "quantite_minimale INTEGER "
                          "DEFAULT 0)"));
    EXPECT_EQ(sqliteRows(file("shop"), "PRAGMA user_version"), QStringList("1"));
    EXPECT_EQ(sqliteRows(file("shop"), "SELECT count(*) FROM articles"), QStringList("0"));
}

// What a shop's file may hold when it is opened: what the program can use is taken (and given its
// version), anything else is refused with the reason in French, left exactly as it was and never
// taken as the day's copy.
TEST_F(StockDatabaseTest, ExistingFilesAreTakenOrRefusedUnchanged) {
    const QString table = QString::fromStdString(ArticleSchema::createTable());
    const QString riz = "; INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Riz', 3, 1.5, "
                        "'2024-01-01T00:00:00.000')";
    struct Case {
        const char* id;
        QString sql;         // what another program wrote; empty: the bytes below
        QByteArray bytes;    // a file written as it is
        const char* refusal; // in the error when refused; nothing when taken
        QStringList labels;  // when taken
    };
    const QByteArray text = "ceci n'est pas une base, mais un texte assez long pour avoir un en-tête\n";
    const Case cases[] = {
        {"v0-other-table", "CREATE TABLE autre (x)", {}, nullptr, {}},
        {"v0-made-elsewhere", table + riz, {}, nullptr, {"Riz"}},
        {"v1", table + riz + "; PRAGMA user_version = 1", {}, nullptr, {"Riz"}},
        {"v99", table + riz + "; PRAGMA user_version = 99", {}, "format plus récent (version 99)", {}},
        {"v1-without-table",
         "CREATE TABLE autre (x); PRAGMA user_version = 1",
         {},
         "n’est pas celui d’une boutique : il n’a pas de table « articles » (tables : autre)",
         {}},
        {"v1-column-missing",
         "CREATE TABLE articles (id INTEGER PRIMARY KEY, libelle TEXT, quantite INTEGER, prix REAL, date "
         "TEXT, type INTEGER); PRAGMA user_version = 1",
         {},
         "(manquantes : quantite_minimale)",
         {}},
        {"text", {}, text, "endommagé", {}},
        {"emptied", {}, QByteArray(), "est vide (0 octet)", {}},
    };
    const LocalDateTime day = *LocalDateTime::fromParts(2026, 12, 18, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.sql.isEmpty()) {
            QFile written(file(c.id));
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(c.bytes);
        } else {
            sqliteExec(file(c.id), c.sql);
        }
        QFile before(file(c.id));
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytesBefore = before.readAll();
        before.close();
        select(c.id);
        const std::string error = awaitError(database());
        if (!c.refusal) {
            EXPECT_EQ(error, "");
            await(StockDatabase::instance().closeDatabase());
            EXPECT_EQ(sqliteRows(file(c.id), "PRAGMA user_version"), QStringList("1"));
            EXPECT_EQ(sqliteRows(file(c.id), "SELECT libelle FROM articles"), c.labels);
            EXPECT_NE(await(backUpShopIfDue(c.id, day)), std::nullopt);
            continue;
        }
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        EXPECT_EQ(error.find("no such"), std::string::npos) << error;
        EXPECT_EQ(StockDatabase::instance().heldShopId(), std::nullopt);
        // Neither the opening nor the day's copy wrote anything, nor took it as the shop.
        EXPECT_NE(awaitError(backUpShopIfDue(c.id, day)), "");
        QFile after(file(c.id));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytesBefore);
        EXPECT_TRUE(QDir(automaticBackupFolder()).entryList({QString(c.id) + "_*"}).isEmpty());
    }
}

TEST_F(StockDatabaseTest, NoSelectionFailsAndCreatesNothing) {
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QString(""))}) {
        select(id);
        EXPECT_EQ(awaitError(database()),
                  "⚠️ Aucune boutique sélectionnée — impossible d'ouvrir la base !");
        EXPECT_EQ(awaitError(fetchLines(
                      FetchParams{false, std::nullopt, false, 0, m_shop, std::nullopt, std::nullopt})),
                  "⚠️ Aucune boutique sélectionnée — impossible d'ouvrir la base !");
    }
    EXPECT_EQ(QDir(supportDir()).entryList(QDir::Files), QStringList());
}

TEST_F(StockDatabaseTest, AnIdThatCouldNameAnotherFileIsRefusedAndNothingIsCreated) {
    for (const char* id : {"../dehors", "a/b", "..", "a\\b", "0", "c:x", ".cache"}) {
        SCOPED_TRACE(id);
        select(id);
        const std::string error = awaitError(database());
        EXPECT_EQ(error.rfind("Identifiant de boutique refusé", 0), 0u) << error;
        EXPECT_NE(awaitError(StockDatabase::createShopDatabase(id)), "");
    }
    EXPECT_TRUE(QDir(supportDir()).entryList(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QDir(rootDir()).entryList({"*.db", "dehors*"}).isEmpty());
}

// A switch lets the old shop's connection go: a read or a save still running on it ends normally
// (it used to fail with "database is closed"), and the connection closes with its last holder.
TEST_F(StockDatabaseTest, SameShopSameConnectionAndASwitchLetsTheOldOneEndWithItsLastHolder) {
    select("a");
    ConnectionPtr first = await(database());
    EXPECT_EQ(await(database()), first);
    select("b");
    const ConnectionPtr second = await(database());
    EXPECT_NE(second, first);
    EXPECT_EQ(StockDatabase::instance().heldShopId(), QStringLiteral("b"));
    ASSERT_TRUE(first->isOpen()); // still held here, as by a job of the shop left
    await(DatabaseWorker::instance().run([first] {
        first->execute("INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Riz', 1, 1.0, "
                       "'2024-01-01T00:00:00.000')");
    }));
    std::weak_ptr<Connection> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired()); // closed with its last holder
    EXPECT_EQ(sqliteRows(file("a"), "SELECT libelle FROM articles"), QStringList("Riz"));
    await(StockDatabase::instance().closeDatabase());
    EXPECT_EQ(StockDatabase::instance().heldShopId(), std::nullopt);
    // Before a file is replaced, its connection is closed whoever holds it, with a French reason.
    select("b");
    const ConnectionPtr held = await(database());
    await(StockDatabase::instance().closeShopConnections("b"));
    EXPECT_FALSE(held->isOpen());
    const std::string error =
        awaitError(DatabaseWorker::instance().run([held] { held->execute("SELECT 1"); }));
    EXPECT_NE(error.find("a été fermée pendant l'opération"), std::string::npos) << error;
}

TEST_F(StockDatabaseTest, CreatedShopFileIsHandedToTheHolderAndClosedWithIt) {
    await(StockDatabase::createShopDatabase("neuf"));
    EXPECT_TRUE(logs.contains("✅ Base créée pour la boutique neuf : " + file("neuf")));
    select("neuf");
    const ConnectionPtr held = await(database());
    await(StockDatabase::createShopDatabase("neuf"));
    EXPECT_TRUE(logs.contains("⚠️ Base déjà existante pour la boutique neuf"));
    await(StockDatabase::instance().closeDatabase());
    EXPECT_TRUE(held->isOpen()); // the test still holds it
}

// A shop's id taken for its file's path (a relative path) is refused, and nothing is made where
// the program runs.
TEST_F(StockDatabaseTest, ARelativePathIsRefusedAndNothingIsMadeWhereTheProgramRuns) {
    const QString relative = QStringLiteral("0b6c1f1e-relative-shop-id");
    for (const bool apart : {false, true}) {
        const std::string error = awaitError(DatabaseWorker::instance().run([relative, apart] {
            return apart ? ConnectionFactory::openApart(relative)
                         : ConnectionFactory::instance().open(relative);
        }));
        EXPECT_NE(error.find("chemin de fichier relatif refusé"), std::string::npos) << error;
    }
    EXPECT_FALSE(QFileInfo::exists(relative));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(relative)));
}
