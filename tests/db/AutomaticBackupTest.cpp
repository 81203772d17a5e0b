#include "db/AutomaticBackup.h"

#include "db/ArticleQueries.h"
#include "db/StockDatabase.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace {
LocalDateTime day(int month, int dayOfMonth, int hour = 10) {
    return *LocalDateTime::fromParts(2024, month, dayOfMonth, hour, 0, 0);
}
} // namespace

class AutomaticBackupTest : public TempSupportDir {
  protected:
    void addLine(const QString& shop, const QString& label) {
        Article line = blankArticle();
        line.libelle = label;
        line.quantite = 1;
        await(insertLine(shop, line));
    }
    QStringList copies() const { return QDir(automaticBackupFolder()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(AutomaticBackupTest, OneCopyADayOfWhatTheShopHolds) {
    // A shop with no file yet has nothing to copy.
    EXPECT_EQ(await(backUpShopIfDue("shop", day(5, 17))), std::nullopt);
    EXPECT_TRUE(copies().isEmpty());

    addLine("shop", "Riz");
    const auto first = await(backUpShopIfDue("shop", day(5, 17, 8)));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, automaticBackupFolder() + "/shop_20240517.db");
    EXPECT_EQ(sqliteRows(*first, "SELECT libelle FROM articles"), QStringList("Riz"));
    // Later the same day: nothing; the next day: a new copy with what was added since.
    addLine("shop", "Sel");
    EXPECT_EQ(await(backUpShopIfDue("shop", day(5, 17, 23))), std::nullopt);
    EXPECT_EQ(sqliteRows(*first, "SELECT libelle FROM articles"), QStringList("Riz"));
    const auto second = await(backUpShopIfDue("shop", day(5, 18, 0)));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(sqliteRows(*second, "SELECT libelle FROM articles ORDER BY id"), QStringList({"Riz", "Sel"}));
    EXPECT_EQ(copies(), QStringList({"shop_20240517.db", "shop_20240518.db"}));
}

TEST_F(AutomaticBackupTest, TheNewestFourteenOfEachShopAreKeptAndNothingElseIsTouched) {
    addLine("shop", "Riz");
    addLine("shop-2", "Sel");
    QDir().mkpath(automaticBackupFolder());
    // Files the program did not make, or made for another shop, stay whatever their names.
    for (const char* name : {"shop-2_20240101.db", "shop_notes.txt", "shop_20240101.db.old", "autre.db"}) {
        QFile file(automaticBackupFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (int d = 1; d <= 16; ++d)
        ASSERT_TRUE(await(backUpShopIfDue("shop", day(6, d))).has_value());
    QStringList expected;
    for (int d = 3; d <= 16; ++d)
        expected << QStringLiteral("shop_202406%1.db").arg(d, 2, 10, QLatin1Char('0'));
    expected << "autre.db"
             << "shop-2_20240101.db"
             << "shop_20240101.db.old"
             << "shop_notes.txt";
    QStringList actual = copies();
    actual.sort();
    expected.sort();
    EXPECT_EQ(actual, expected);
}

TEST_F(AutomaticBackupTest, AFolderThatCannotBeMadeFailsWithTheReason) {
    addLine("shop", "Riz");
    QFile blocking(automaticBackupFolder()); // a file where the folder should be
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    const std::string error = awaitError(backUpShopIfDue("shop", day(5, 17)));
    EXPECT_NE(error.find("impossible de créer le dossier"), std::string::npos) << error;
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT libelle FROM articles"),
              QStringList("Riz"));
}

// A clock set back (here to 2020) names today's copy as if it were the oldest: it is kept all the
// same, and the copy made longest ago goes.
TEST_F(AutomaticBackupTest, ACopyMadeWithTheClockSetBackIsKept) {
    addLine("shop", "Riz");
    for (int d = 1; d <= 14; ++d) {
        const auto made = await(backUpShopIfDue("shop", day(6, d)));
        ASSERT_TRUE(made.has_value());
        // Made a day apart, as a shop opened every day.
        QFile file(*made);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(d - 20),
                                     QFileDevice::FileModificationTime));
    }
    const auto setBack = await(backUpShopIfDue("shop", *LocalDateTime::fromParts(2020, 1, 1, 9, 0, 0)));
    ASSERT_TRUE(setBack.has_value());
    const QStringList kept = copies();
    EXPECT_EQ(kept.size(), kKeptAutomaticBackups);
    EXPECT_TRUE(kept.contains("shop_20200101.db"));
    EXPECT_FALSE(kept.contains("shop_20240601.db")); // made longest ago
    EXPECT_TRUE(kept.contains("shop_20240602.db"));
}
