#include "db/ShopFileBackup.h"
#include "app/AppState.h"
#include "db/ArticleQueries.h"
#include "db/StockDatabase.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
const LocalDateTime kWhen = *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22);
const LocalDateTime kLater = *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 23);

Article line(const QString& libelle, std::int64_t quantite) {
    Article article = blankArticle();
    article.libelle = libelle;
    article.quantite = quantite;
    article.prix = 1.0;
    return article;
}
} // namespace

class ShopFileBackupTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        AppState::instance().selectedBoutiqueId.set(QStringLiteral("shop"));
    }
    const Boutique shop{"shop", "Centre", "Lyon"};
    QString shopFile() const { return StockDatabase::shopFilePath("shop"); }
    QStringList labels(const QString& path) const {
        return sqliteRows(path, "SELECT libelle FROM articles ORDER BY id");
    }
};

TEST_F(ShopFileBackupTest, TimeStampPutsTheYearBetweenDayAndMonth) {
    EXPECT_EQ(backupTimeStamp(kWhen), "17202405_140322");
    EXPECT_EQ(backupTimeStamp(*LocalDateTime::fromParts(2025, 1, 2, 3, 4, 5)), "02202501_030405");
}

TEST_F(ShopFileBackupTest, BackupHoldsEveryWriteIssuedBeforeIt) {
    // Writes and the backup are started together; the copy comes after all of them.
    std::vector<QCoro::Task<std::int64_t>> writes;
    for (int i = 0; i < 50; ++i)
        writes.push_back(insertArticle(line(QString("L%1").arg(i), i)));
    // The first write is still opening the database: wait for the holder, then start the backup.
    for (auto& write : writes)
        await(std::move(write));
    std::vector<QCoro::Task<std::int64_t>> more;
    for (int i = 50; i < 100; ++i)
        more.push_back(insertArticle(line(QString("L%1").arg(i), i)));
    const QString path = await(backupShopFile(shop, kWhen));
    EXPECT_EQ(path, QDir::toNativeSeparators(downloadsDir() + "/Centre_17202405_140322_backup_articles.db"));
    EXPECT_EQ(sqliteRows(path, "SELECT count(*) FROM articles"), QStringList("100"));
    EXPECT_EQ(sqliteRows(path, "PRAGMA integrity_check"), QStringList("ok"));
    EXPECT_EQ(sqliteRows(path, "PRAGMA user_version"), QStringList("1"));
    for (auto& write : more)
        await(std::move(write));
}

TEST_F(ShopFileBackupTest, SameSecondReplacesAndDangerousNamesStayInDownloads) {
    await(insertArticle(line("Riz", 1)));
    const QString first = await(backupShopFile(shop, kWhen));
    await(insertArticle(line("Sel", 1)));
    EXPECT_EQ(await(backupShopFile(shop, kWhen)), first);
    EXPECT_EQ(labels(first), QStringList({"Riz", "Sel"}));

    const QString risky = await(backupShopFile(Boutique{"shop", "../../x:y*\\z", ""}, kWhen));
    EXPECT_EQ(QFileInfo(risky).absolutePath(), QFileInfo(downloadsDir()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(risky).fileName(), ".._.._x_y__z_17202405_140322_backup_articles.db");
    EXPECT_EQ(QDir(downloadsDir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ShopFileBackupTest, BackupOfAShopWithoutFileFails) {
    EXPECT_NE(awaitError(backupShopFile(Boutique{"absent", "Absent", ""}, kWhen)), "");
    EXPECT_TRUE(QDir(downloadsDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(ShopFileBackupTest, RestoreCases) {
    enum Source { BackupOfShop, ShellFile, TextFile, WithoutArticles, OwnFile };
    struct Case {
        const char* name;
        Source source;
        bool shopHasFile;
        bool succeeds;
    };
    const Case cases[] = {
        {"backup made by the application", BackupOfShop, true, true},
        {"no current file", ShellFile, false, true},
        {"text file", TextFile, true, false},
        {"database without articles", WithoutArticles, true, false},
        {"the shop's own file", OwnFile, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // The source, prepared while the shop holds "Avant".
        QString source = rootDir() + "/source.db";
        if (c.source == BackupOfShop) {
            await(insertArticle(line("Sauvé", 1)));
            source = await(backupShopFile(shop, kWhen));
            await(insertArticle(line("Après", 1)));
            await(deleteArticle(1));
        } else if (c.source == ShellFile) {
            sqliteExec(source,
                       QString(kCreateArticlesTable) +
                           "; INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Sauvé', 1, 1.0, "
                           "'2024-01-01T00:00:00.000'); PRAGMA user_version = 1");
        } else if (c.source == TextFile) {
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("SQLite? non, du texte.\n");
        } else if (c.source == WithoutArticles) {
            sqliteExec(source, "CREATE TABLE autre (x)");
        }
        if (c.shopHasFile && c.source != BackupOfShop)
            await(insertArticle(line(c.source == OwnFile ? "Sauvé" : "Avant", 1)));
        if (c.source == OwnFile)
            source = shopFile();
        const QStringList before = c.shopHasFile ? labels(shopFile()) : QStringList();

        const std::string error = awaitError(restoreShopFile(shop, source, kLater));
        const QStringList aside = QDir(supportDir()).entryList({"shop_backup_*"});
        EXPECT_EQ(error.empty(), c.succeeds) << error;
        if (c.succeeds) {
            EXPECT_EQ(labels(shopFile()), QStringList("Sauvé"));
            EXPECT_EQ(aside, c.shopHasFile ? QStringList("shop_backup_17202405_140323.db") : QStringList());
            if (c.shopHasFile && !aside.isEmpty()) {
                EXPECT_EQ(labels(QDir(supportDir()).filePath(aside.first())), before);
            }
            // The screens read the restored lines through the holder.
            const auto lines = await(fetchArticles(FetchParams{false, std::nullopt, false, 0, std::nullopt})).lines;
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].libelle, "Sauvé");
        } else {
            EXPECT_EQ(labels(shopFile()), before);
            EXPECT_TRUE(aside.isEmpty());
        }
        EXPECT_TRUE(QDir(supportDir()).entryList({"*restauration*"}).isEmpty());
    }
}

TEST_F(ShopFileBackupTest, TwoRestoresKeepBothFormerFiles) {
    await(insertArticle(line("Un", 1)));
    const QString source = await(backupShopFile(shop, kWhen));
    await(restoreShopFile(shop, source, kWhen));
    await(restoreShopFile(shop, source, kLater));
    EXPECT_EQ(QDir(supportDir()).entryList({"shop_backup_*"}),
              QStringList({"shop_backup_17202405_140322.db", "shop_backup_17202405_140323.db"}));
}
