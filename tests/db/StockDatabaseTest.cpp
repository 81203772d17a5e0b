#include "db/StockDatabase.h"
#include "core/AppState.h"
#include "db/ArticleQueries.h"
#include "db/ArticleSchema.h"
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

TEST_F(StockDatabaseTest, VersionCheckOfExistingFiles) {
    // Version 0 without table: created. Version 3: rows kept, version set to 1.
    sqliteExec(file("v0"), "CREATE TABLE autre (x)");
    sqliteExec(file("v3"),
               QString::fromStdString(ArticleSchema::createTable()) +
                   "; INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Riz', 3, 1.5, "
                   "'2024-01-01T00:00:00.000'); PRAGMA user_version = 3");
    for (const char* id : {"v0", "v3"}) {
        select(id);
        await(database());
        EXPECT_EQ(sqliteRows(file(id), "PRAGMA user_version"), QStringList("1")) << id;
    }
    EXPECT_EQ(sqliteRows(file("v3"), "SELECT libelle, quantite FROM articles"), QStringList("Riz|3"));
    EXPECT_EQ(sqliteRows(file("v0"), "SELECT count(*) FROM articles"), QStringList("0"));
}

TEST_F(StockDatabaseTest, BadFilesFailWithTheLibraryErrorAndStayUnchanged) {
    const QByteArray text = "ceci n'est pas une base, mais un texte assez long pour avoir un en-tête\n";
    QFile textFile(file("texte"));
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write(text);
    textFile.close();
    sqliteExec(file("clash"),
               QString::fromStdString(ArticleSchema::createTable())); // version 0 but the table exists

    for (const char* id : {"texte", "clash"}) {
        select(id);
        EXPECT_NE(awaitError(database()), "") << id;
        EXPECT_EQ(StockDatabase::instance().heldShopId(), std::nullopt);
    }
    ASSERT_TRUE(textFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(textFile.readAll(), text);
    EXPECT_EQ(sqliteRows(file("clash"), "PRAGMA user_version"), QStringList("0"));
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
