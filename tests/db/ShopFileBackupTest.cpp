/*
 * Runs backups and restores of one shop's SQLite file against real files in temporary folders,
 * then reopens those files with plain SQL to see what they hold. Most tests follow one path: lines
 * are inserted through the shared database holder, a backup lands in the downloads folder, and a
 * restore swaps a source file in while the former file is set aside in the support folder.
 * Refusals and failures are judged by what remains on disk: the shop's lines unchanged and no
 * working copy left. Times are passed in, so the file names built from them can be compared
 * exactly.
 */
#include "db/ShopFileBackup.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "db/ArticleQueries.h"
#include "db/ArticleSchema.h"
#include "db/AutomaticBackup.h"
#include "db/StockDatabase.h"
#include "support/Await.h"
#include "support/FileSizeLimit.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace {
// The two moments are one second apart: a file stamped 140322 comes from a call given kWhen, one
// stamped 140323 from a call given kLater.
const LocalDateTime kWhen = *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22);
const LocalDateTime kLater = *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 23);

// Only the label and the quantity vary between tests; the price is fixed because no test here
// checks it.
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
    // The base class prepares the temporary folders first; the selected shop is set afterwards,
    // and its id is the one every insertion below names.
    void SetUp() override {
        TempSupportDir::SetUp();
        AppState::instance().selectedBoutiqueId.set(QStringLiteral("shop"));
    }
    // The id "shop" gives the names of the shop's file and of the files set aside, while "Centre"
    // is what appears in the names of backups.
    const Boutique shop{"shop", "Centre", "Lyon"};
    QString shopFile() const { return StockDatabase::shopFilePath("shop"); }
    // Opens the file by its path rather than through the holder, so it reads set-aside files and
    // backups as well. Ordering by id gives the lines in the order they were inserted.
    QStringList labels(const QString& path) const {
        return sqliteRows(path, "SELECT libelle FROM articles ORDER BY id");
    }
};

TEST_F(ShopFileBackupTest, TimeStampPutsTheYearBetweenDayAndMonth) {
    EXPECT_EQ(backupTimeStamp(kWhen), "17202405_140322");
    // Single digits are padded with zero: 2 January 2025 at 03:04:05 becomes 02, 2025, 01, then
    // 030405.
    EXPECT_EQ(backupTimeStamp(*LocalDateTime::fromParts(2025, 1, 2, 3, 4, 5)), "02202501_030405");
}

TEST_F(ShopFileBackupTest, BackupHoldsEveryWriteIssuedBeforeIt) {
    // Writes and the backup are started together; the copy comes after all of them.
    std::vector<QCoro::Task<std::int64_t>> writes;
    writes.reserve(50);
    for (int i = 0; i < 50; ++i)
        writes.push_back(insertLine("shop", line(QString("L%1").arg(i), i)));
    // The first write is still opening the database: wait for the holder, then start the backup.
    for (auto& write : writes)
        await(std::move(write));
    // These fifty tasks are kept without being awaited, so they may still be running when the
    // backup starts. A copy that did not queue behind them would hold fewer than 100 lines.
    std::vector<QCoro::Task<std::int64_t>> more;
    for (int i = 50; i < 100; ++i)
        more.push_back(insertLine("shop", line(QString("L%1").arg(i), i)));
    const QString path = await(backupShopFile(shop, kWhen));
    EXPECT_EQ(path, QDir::toNativeSeparators(downloadsDir() + "/Centre_17202405_140322_backup_articles.db"));
    // 50 lines awaited before the backup plus 50 merely issued before it.
    EXPECT_EQ(sqliteRows(path, "SELECT count(*) FROM articles"), QStringList("100"));
    EXPECT_EQ(sqliteRows(path, "PRAGMA integrity_check"), QStringList("ok"));
    // The version has to travel with the copy, since a restore looks at the source's format before
    // accepting it.
    EXPECT_EQ(sqliteRows(path, "PRAGMA user_version"), QStringList("1"));
    for (auto& write : more)
        await(std::move(write));
}

// Two backups in the same second (two shops of one name, or one shop twice) make two files: a
// backup never replaces a file.
TEST_F(ShopFileBackupTest, SameSecondNeverReplacesAndDangerousNamesStayInDownloads) {
    await(insertLine("shop", line("Riz", 1)));
    const QString first = await(backupShopFile(shop, kWhen));
    await(insertLine("shop", line("Sel", 1)));
    // Same shop and same second, so the name would be identical; the second file takes "-2" before
    // its extension.
    const QString second = await(backupShopFile(shop, kWhen));
    EXPECT_NE(second, first);
    EXPECT_EQ(QFileInfo(second).fileName(), "Centre_17202405_140322_backup_articles-2.db");
    // The first backup still lacks "Sel", which shows that the second call did not write into it.
    EXPECT_EQ(labels(first), QStringList({"Riz"}));
    EXPECT_EQ(labels(second), QStringList({"Riz", "Sel"}));

    // The slashes, the colon, the star and the backslash each become an underscore, while dots are
    // kept. "../../x:y*\z" therefore turns into ".._.._x_y__z", which is a plain file name and no
    // longer a path leading out of the folder.
    const QString risky = await(backupShopFile(Boutique{"shop", "../../x:y*\\z", ""}, kWhen));
    EXPECT_EQ(QFileInfo(risky).absolutePath(), QFileInfo(downloadsDir()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(risky).fileName(), ".._.._x_y__z_17202405_140322_backup_articles.db");
    // Two backups named after "Centre" and this one. Hidden files are counted because the last
    // name begins with a dot.
    EXPECT_EQ(QDir(downloadsDir()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A missing shop file must give an error, not an empty database presented as a backup.
TEST_F(ShopFileBackupTest, BackupOfAShopWithoutFileFails) {
    EXPECT_NE(awaitError(backupShopFile(Boutique{"absent", "Absent", ""}, kWhen)), "");
    EXPECT_TRUE(QDir(downloadsDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(ShopFileBackupTest, RestoreCases) {
    // Where the restored file comes from; each value has its own preparation in the loop, except
    // OwnFile, whose path is only set once the shop's file exists.
    enum Source { BackupOfShop, ShellFile, TextFile, WithoutArticles, OwnFile };
    struct Case {
        const char* name;
        Source source;
        bool shopHasFile;
        bool succeeds;
    };
    // The two flags are independent: shopHasFile decides whether a former file must be set aside,
    // succeeds whether the swap takes place at all. Every successful case ends with the single
    // line "Sauvé".
    const Case cases[] = {
        {"backup made by the application", BackupOfShop, true, true},
        {"no current file", ShellFile, false, true},
        {"text file", TextFile, true, false},
        {"database without articles", WithoutArticles, true, false},
        {"the shop's own file", OwnFile, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one shop id and the same file names, so lines or set-aside files from an
        // earlier case would falsify the exact comparisons below.
        restart();
        // The source, prepared while the shop holds "Avant".
        QString source = rootDir() + "/source.db";
        if (c.source == BackupOfShop) {
            await(insertLine("shop", line("Sauvé", 1)));
            source = await(backupShopFile(shop, kWhen));
            await(insertLine("shop", line("Après", 1)));
            await(deleteLine("shop", 1));
        } else if (c.source == ShellFile) {
            // Built with plain SQL, without the program's holder, but with the program's own table
            // definition and version 1, which the restore requires.
            sqliteExec(source,
                       QString::fromStdString(ArticleSchema::createTable()) +
                           "; INSERT INTO articles (libelle, quantite, prix, date) VALUES ('Sauvé', 1, 1.0, "
                           "'2024-01-01T00:00:00.000'); PRAGMA user_version = 1");
        } else if (c.source == TextFile) {
            // The text starts with the word SQLite but does not have the full header of a database
            // file.
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("SQLite? non, du texte.\n");
        } else if (c.source == WithoutArticles) {
            // A valid database, so the refusal has to come from looking at its tables and not from
            // a failure to open it.
            sqliteExec(source, "CREATE TABLE autre (x)");
        }
        // The backup case has already written its lines. The own-file case stores "Sauvé"
        // directly, since what it restores is what the shop holds now.
        if (c.shopHasFile && c.source != BackupOfShop)
            await(insertLine("shop", line(c.source == OwnFile ? "Sauvé" : "Avant", 1)));
        if (c.source == OwnFile)
            source = shopFile();
        // Read before the restore, to be compared with the set-aside file on success and with the
        // untouched shop file on refusal.
        const QStringList before = c.shopHasFile ? labels(shopFile()) : QStringList();

        const std::string error = awaitError(restoreShopFile(shop, source, kLater));
        const QStringList aside = QDir(supportDir()).entryList({"shop_backup_*"});
        EXPECT_EQ(error.empty(), c.succeeds) << error;
        if (c.succeeds) {
            EXPECT_EQ(labels(shopFile()), QStringList("Sauvé"));
            // The set-aside name carries the time given to the restore, hence 140323 and not the
            // backup's 140322. With no former file there is nothing to set aside.
            EXPECT_EQ(aside, c.shopHasFile ? QStringList("shop_backup_17202405_140323.db") : QStringList());
            // The emptiness check protects first(), which must not be called on an empty list if
            // the expectation above has failed.
            if (c.shopHasFile && !aside.isEmpty()) {
                EXPECT_EQ(labels(QDir(supportDir()).filePath(aside.first())), before);
            }
            // The screens read the restored lines through the holder.
            const auto lines = await(fetchLines(FetchParams{false, std::nullopt, false, 0, "shop",
                                                            std::nullopt, std::nullopt}))
                                   .lines;
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].libelle, "Sauvé");
        } else {
            EXPECT_EQ(labels(shopFile()), before);
            EXPECT_TRUE(aside.isEmpty());
        }
        // Checked for successes and refusals alike: the working copy a restore makes must be gone
        // in both.
        EXPECT_TRUE(QDir(supportDir()).entryList({"*restauration*"}).isEmpty());
    }
}

TEST_F(ShopFileBackupTest, RestoresInTheSameSecondNeverReplaceAFormerFile) {
    await(insertLine("shop", line("Un", 1)));
    const QString source = await(backupShopFile(shop, kWhen));
    await(insertLine("shop", line("Deux", 1)));
    // Sets aside "Un" and "Deux" and brings back "Un" alone, so the "Trois" inserted next joins
    // "Un" only. The second restore, given the same second, must then find another name for that
    // file.
    const RestoreResult first = await(restoreShopFile(shop, source, kWhen));
    await(insertLine("shop", line("Trois", 1)));
    const RestoreResult second = await(restoreShopFile(shop, source, kWhen));
    await(restoreShopFile(shop, source, kLater));
    // The list is sorted by name, and "-" comes before ".", so the "-2" file is listed ahead of
    // the one created first.
    EXPECT_EQ(QDir(supportDir()).entryList({"shop_backup_*"}),
              QStringList({"shop_backup_17202405_140322-2.db", "shop_backup_17202405_140322.db",
                           "shop_backup_17202405_140323.db"}));
    EXPECT_EQ(labels(*first.setAside), QStringList({"Un", "Deux"}));
    EXPECT_EQ(labels(*second.setAside), QStringList({"Un", "Trois"}));
    // A move never replaces a file, whatever the name it is given.
    QFile occupied(rootDir() + "/occupied.db");
    ASSERT_TRUE(occupied.open(QIODevice::WriteOnly));
    occupied.write("keep");
    occupied.close();
    // The function returns its error as text, empty on success. The refused move must leave both
    // files as they were: the source still there, the target still four bytes long.
    EXPECT_NE(Paths::moveWithoutReplacing(shopFile(), occupied.fileName()), "");
    EXPECT_TRUE(QFileInfo::exists(shopFile()));
    EXPECT_EQ(QFileInfo(occupied.fileName()).size(), 4);
}

namespace {
// Leaves `path` as a program that crashed in write-ahead-log mode leaves it: the lines written
// last are only in "-wal", beside a main file that does not hold them.
void crashInWalMode(const QString& path, int lines) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // With automatic checkpoints off, SQLite does not move committed pages from the log to the
    // main file, so the lines stay in "-wal" while the connection is open.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < lines; ++i)
        sqlite3_exec(db,
                     QString("INSERT INTO articles (libelle, quantite, prix, date) VALUES ('W%1', 1, 1.0, "
                             "'2024-01-01T00:00:00.000')")
                         .arg(i)
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Both files are copied after the commit and before the close, the only moment when the log is
    // complete and still on disk.
    const QString saved = path + ".saved";
    QFile::copy(path, saved);
    QFile::copy(path + "-wal", saved + "-wal");
    sqlite3_close(db); // checkpoints and removes the log; the crash copy is put back below
    // QFile::rename refuses to replace an existing file, so the checkpointed one has to go first.
    // The log must then get the exact name of the main file plus "-wal", or SQLite would not find
    // it.
    QFile::remove(path);
    QFile::rename(saved, path);
    QFile::rename(saved + "-wal", path + "-wal");
}
} // namespace

TEST_F(ShopFileBackupTest, ARestoreOverAFileInWalModeLosesNothingAndLeavesNoLogBehind) {
    await(insertLine("shop", line("Avant", 1)));
    const QString source = await(backupShopFile(shop, kWhen));
    // The holder must let go of the file first: SQLite checkpoints and removes the log only when
    // the last connection closes, and the helper swaps files under that path.
    await(StockDatabase::instance().closeDatabase());
    crashInWalMode(shopFile(), 2000);
    // Without a log on disk the rest of the test would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(shopFile() + "-wal"));
    // The source itself in WAL mode too: the restored file must come out as one whole file.
    sqliteExec(source, "PRAGMA journal_mode = WAL");

    const RestoreResult result = await(restoreShopFile(shop, source, kLater));
    ASSERT_TRUE(result.setAside);
    // 1 line from the holder plus 2000 that were only in the log. Moving the main file alone would
    // lose those 2000.
    EXPECT_EQ(sqliteRows(*result.setAside, "SELECT count(*) FROM articles"), QStringList("2001"));
    EXPECT_EQ(sqliteRows(*result.setAside, "PRAGMA integrity_check"), QStringList("ok"));
    // SQLite associates these files with a database by name alone, so a log left by the former
    // file could be applied to the restored one.
    for (const char* companion : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(shopFile() + companion)) << companion;
    // WAL mode is recorded in the database file itself, so a byte-for-byte copy of the source
    // would have come back in that mode.
    EXPECT_EQ(sqliteRows(shopFile(), "PRAGMA journal_mode"), QStringList("delete"));
    EXPECT_EQ(labels(shopFile()), QStringList("Avant"));
    EXPECT_EQ(sqliteRows(shopFile(), "PRAGMA integrity_check"), QStringList("ok"));
    const auto lines =
        await(fetchLines(FetchParams{false, std::nullopt, false, 0, "shop", std::nullopt, std::nullopt}))
            .lines;
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ShopFileBackupTest, ARestoreRefusesWhatTheShopCouldNotOpenBeforeTouchingAnything) {
    struct Case {
        const char* name;
        const char* sql;
    };
    // Each source has one reason to be refused. The newer format, for instance, has all the
    // columns and differs only by its version, 2 instead of 1.
    const Case cases[] = {
        {"a newer format",
         "CREATE TABLE articles (id INTEGER PRIMARY KEY, libelle TEXT, quantite "
         "INTEGER, prix REAL, date TEXT, type INTEGER, quantite_minimale INTEGER); PRAGMA user_version = 2"},
        {"emptied", ""},
        {"another layout",
         "CREATE TABLE articles (id INTEGER PRIMARY KEY, nom TEXT); PRAGMA user_version = 1"},
        {"a column missing",
         "CREATE TABLE articles (id INTEGER PRIMARY KEY, libelle TEXT, quantite INTEGER, prix "
         "REAL, date TEXT, type INTEGER); PRAGMA user_version = 1"},
    };
    await(insertLine("shop", line("Avant", 1)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = rootDir() + "/" + QString::fromLatin1(c.name).replace(' ', '_') + ".db";
        // An empty text stands for the zero-byte file: opening it for writing creates it, and
        // nothing is written.
        if (*c.sql)
            sqliteExec(source, c.sql);
        else
            QFile(source).open(QIODevice::WriteOnly);
        // The check on its own and the restore itself must both refuse, so a caller that skips the
        // check is still stopped.
        EXPECT_NE(awaitError(checkRestoreSource(source)), "");
        EXPECT_NE(awaitError(restoreShopFile(shop, source, kLater)), "");
        // The loop shares one shop file, so a case that altered it would also show in the cases
        // after it.
        EXPECT_EQ(labels(shopFile()), QStringList("Avant"));
        EXPECT_TRUE(QDir(supportDir()).entryList({"shop_backup_*", "*restauration*"}).isEmpty());
    }
}

TEST_F(ShopFileBackupTest, ACopyThatFailsMidwayLeavesNothingBehind) {
    if (!FileSizeLimit::kAvailable)
        GTEST_SKIP() << "no file size limit on this platform";
    sqliteExec(shopFile(),
               QString::fromStdString(ArticleSchema::createTable()) + "; PRAGMA user_version = 1");
    QStringList values;
    for (int i = 0; i < 3000; ++i)
        values << QString(
                      "('Article numéro %1 avec un libellé assez long', 1, 1.0, '2024-01-01T00:00:00.000')")
                      .arg(i);
    sqliteExec(shopFile(), "INSERT INTO articles (libelle, quantite, prix, date) VALUES " + values.join(','));
    const QString source = rootDir() + "/source.db";
    QFile::copy(shopFile(), source);
    const qint64 size = QFileInfo(shopFile()).size();
    // The file must be large enough for a copy limited to half its size to have written something
    // before it fails.
    ASSERT_GT(size, 100'000);
    {
        // The limit lives only in this block, so the checks after it run without it.
        FileSizeLimit limit(static_cast<rlim_t>(size / 2)); // the disk fills up halfway
        // The three operations all run, in this order, while the list is being built; the loop
        // then only looks at their messages. rfind from position 0 tests that the message begins
        // with the French text.
        for (const std::string& error :
             {awaitError(backupShopFile(shop, kWhen)), awaitError(restoreShopFile(shop, source, kLater)),
              awaitError(backUpShopIfDue("shop", kWhen))})
            EXPECT_EQ(error.rfind("Espace disque insuffisant : ", 0), 0u) << error;
    }
    EXPECT_TRUE(QDir(downloadsDir()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(downloadsDir()).entryList(QDir::Files).join(' ').toStdString();
    // With only the shop's file left, the restore has neither set the former file aside nor left a
    // partial copy beside it.
    EXPECT_EQ(QDir(supportDir()).entryList(QDir::Files), QStringList("shop.db"));
    EXPECT_TRUE(QDir(automaticBackupFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles"), QStringList("3000"));
}

TEST_F(ShopFileBackupTest, ALongShopNameIsCutBetweenTwoCharactersAndStillBacksUp) {
    await(insertLine("shop", line("Riz", 1)));
    const QString name = QString("Épicerie 🇫🇷 ").repeated(30); // 14 characters, 22 bytes each time
    const QString path = await(backupShopFile(Boutique{"shop", name, ""}, kWhen));
    const QString fileName = QFileInfo(path).fileName();
    EXPECT_TRUE(fileName.endsWith("_17202405_140322_backup_articles.db"));
    // Removing the fixed ending leaves only the part taken from the shop's name, which is what the
    // length limit applies to.
    const QString part = fileName.chopped(QString("_17202405_140322_backup_articles.db").size());
    EXPECT_LE(part.toUtf8().size(), kMaxNameBytes);
    // The lower bound catches a cut that is too generous: the name may lose only the few bytes
    // needed to end on a whole character.
    EXPECT_GT(part.toUtf8().size(), kMaxNameBytes - 24);
    EXPECT_TRUE(name.startsWith(part));
    // Each half of the flag is a pair of UTF-16 units beginning with 0xD83C. A name ending on that
    // unit would have been cut inside a pair and would not convert to valid UTF-8.
    EXPECT_FALSE(part.endsWith(QChar(0xD83C))); // never half a flag's surrogate pair
    EXPECT_EQ(labels(path), QStringList("Riz"));
    // A name that is short and has no forbidden character comes out unchanged.
    EXPECT_EQ(safeFileNamePart("Centre"), "Centre");
}

// Another program inside a transaction on the shop's file: the restore is refused and nothing
// moves, so that program's commit still lands in the shop's file.
TEST_F(ShopFileBackupTest, ARestoreOverAFileAnotherProgramHoldsIsRefused) {
    await(insertLine("shop", line("Avant", 1)));
    const QString source = await(backupShopFile(shop, kWhen));
    await(StockDatabase::instance().closeDatabase());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(shopFile().toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the uncommitted insertion keeps it until
    // the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other,
                           "BEGIN IMMEDIATE; INSERT INTO articles (libelle, quantite, prix, date) VALUES "
                           "('Autre', 1, 1.0, '2024-01-01T00:00:00.000')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string error = awaitError(restoreShopFile(shop, source, kLater));
    EXPECT_EQ(error.rfind("Le fichier de la boutique est occupé par un autre programme", 0), 0u) << error;
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // "Autre" is read through the shop's path, so the commit did reach the file the program will
    // open next.
    EXPECT_EQ(labels(shopFile()), QStringList({"Avant", "Autre"}));
    EXPECT_TRUE(QDir(supportDir()).entryList({"shop_backup_*", "*restauration*"}).isEmpty());
    for (const char* companion : {"-wal", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(shopFile() + companion)) << companion;
}

TEST_F(ShopFileBackupTest, AStartRemovesOnlyWhatKilledCopiesLeft) {
    // The files below are written directly, without a backup having run, so their folders have to
    // be made first.
    QDir().mkpath(automaticBackupFolder());
    QDir().mkpath(downloadsDir());
    // The names cover the working copies of a restore, of a daily copy and of a backup, some with
    // the "-journal" or "-wal" file SQLite keeps beside a database being written.
    const QStringList leftovers{
        supportDir() + "/shop.db.restauration-0b6f1c2e-1111-4a4a-9c9c-123456789abc",
        supportDir() + "/shop.db.restauration-0b6f1c2e-1111-4a4a-9c9c-123456789abc-journal",
        supportDir() + "/shop.db.partiel",
        automaticBackupFolder() + "/shop_20240517.db.partiel",
        automaticBackupFolder() + "/shop_20240517.db.partiel-wal",
        downloadsDir() + "/Centre_17202405_140322_backup_articles.db.partiel",
        downloadsDir() + "/Centre_17202405_140322_backup_articles-2.db.partiel-journal",
    };
    // Finished files and lookalikes. "photos.db.partiel" has the right ending but not the rest of
    // a backup's name, so the ending alone must not be enough to delete a file in the user's
    // downloads.
    const QStringList kept{
        supportDir() + "/shop.db",
        supportDir() + "/shop_backup_17202405_140322.db",
        automaticBackupFolder() + "/shop_20240517.db",
        downloadsDir() + "/Centre_17202405_140322_backup_articles.db",
        downloadsDir() + "/rapport.partiel", // not a name the program gives
        downloadsDir() + "/photos.db.partiel",
    };
    for (const QString& path : leftovers + kept) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x");
    }
    QStringList removed = removeUnfinishedCopies();
    // Both lists are sorted because the order of removal does not matter, only the set of paths.
    removed.sort();
    QStringList expected = leftovers;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

#ifdef Q_OS_UNIX
// Whatever the account's umask, the shop's file, its backup, its daily copy and a restored file
// are its owner's alone, in folders only its owner opens.
TEST_F(ShopFileBackupTest, EveryCopyOfAShopIsItsOwnersAlone) {
    // Under 022 a file created with the usual 0666 becomes 0644, readable by everyone. The
    // restrictions checked below therefore cannot come from the umask.
    const mode_t before = umask(022);
    await(insertLine("shop", line("Riz", 1)));
    const QString backup = QDir::fromNativeSeparators(await(backupShopFile(shop, kWhen)));
    const std::optional<QString> daily = await(backUpShopIfDue("shop", kWhen));
    // An empty result would mean no daily copy was made, leaving no path to examine.
    ASSERT_TRUE(daily);
    await(restoreShopFile(shop, backup, kLater));
    umask(before);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // After the restore, the shop's path is the restored file. The last entry is the folder of the
    // daily copies, which must be closed to others too.
    for (const QString& path : {shopFile(), backup, *daily, QFileInfo(*daily).absolutePath()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    }
}
#endif
