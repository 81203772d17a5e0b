/*
 * Runs start-up on a support folder of the test's own and checks what is stored, published and
 * logged. prepareStorage() makes the folder and copies a damaged preferences file aside.
 * loadEntreprise() then reads the record, completes it, writes it back and publishes it, and
 * loadSelectedBoutique() publishes the selected id. A file that is not JSON leads to a fresh start
 * once its copy is kept, while a bad record inside a valid file stops the start and leaves the
 * file unchanged.
 */
#include "store/Startup.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "core/ProcessInstance.h"
#include "store/PreferencesStore.h"
#include "support/Await.h"
#include "support/FileSizeLimit.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
// Start-up as main runs it, then the two loads the root screen starts once.
void startUp() {
    await(prepareStorage());
    await(loadEntreprise());
    // The second load must find the shop stored by the first, or the default shop would be added
    // and logged twice.
    await(loadEntreprise());
    await(loadSelectedBoutique());
}
} // namespace

using StartupTest = TempSupportDir;

TEST_F(StartupTest, FirstStartCreatesTheDefaultShopOnce) {
    // None of these three levels exists yet, so start-up has to create the whole path.
    const QString nested = supportDir() + "/a/b/c";
    locations.support = nested;
    startUp();
    EXPECT_TRUE(QDir(nested).exists());
    QFile file(nested + "/preferences.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The record is stored as text inside the JSON file, hence the escaped quotes: reading it
    // takes two parses, one for the file and one for the value.
    EXPECT_EQ(file.readAll(),
              QByteArray(R"({"boutiquier.entreprise":"{\"boutiques\":[{\"id\":\"articles\",\"nom\":\"Main\",)"
                         R"(\"ville\":\"Default\"}],\"selectedBoutiqueId\":\"articles\"}"})"));
    EXPECT_EQ(logs.count("🆕 Boutique par défaut ajoutée : Main"), 1);
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("articles"));
    ASSERT_TRUE(AppState::instance().entreprise.value());
    EXPECT_EQ(AppState::instance().entreprise.value()->boutiques.size(), 1u);
    EXPECT_TRUE(logs.contains("✅ Boutique sélectionnée chargée : articles"));
}

TEST_F(StartupTest, StoredRecordsAreCompletedAndRewritten) {
    struct Case {
        const char* stored;
        const char* expectedText;
        const char* expectedSelection;
        int defaultShopLogs;
    };
    // In turn: a missing selection is stored as an empty text, an empty list gets the default shop
    // whose id replaces "x", and the keys "raison" and "x" are dropped while the selection "0" is
    // kept although no shop bears it.
    const Case cases[] = {
        {R"({"boutiques":[{"id":"b1","nom":"Centre","ville":"Lyon"}]})",
         R"({"boutiques":[{"id":"b1","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":""})", "", 0},
        {R"({"boutiques":[],"selectedBoutiqueId":"x"})",
         R"({"boutiques":[{"id":"articles","nom":"Main","ville":"Default"}],"selectedBoutiqueId":"articles"})",
         "articles", 1},
        {R"({"raison":"SARL","boutiques":[{"id":"b1","nom":"Été","ville":"Nîmes","x":1}],"selectedBoutiqueId":"0"})",
         R"({"boutiques":[{"id":"b1","nom":"Été","ville":"Nîmes"}],"selectedBoutiqueId":"0"})", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case needs fresh logs and state: the second logs the default shop once, and the
        // third expects no such entry.
        restart();
        writeStoredEntreprise(QString::fromUtf8(c.stored));
        startUp();
        EXPECT_EQ(storedEntreprise(), QString::fromUtf8(c.expectedText));
        EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QString::fromUtf8(c.expectedSelection));
        EXPECT_EQ(logs.count("🆕 Boutique par défaut ajoutée : Main"), c.defaultShopLogs);
    }
}

TEST_F(StartupTest, AnUnreadableRecordStopsStartUpAndKeepsTheFile) {
    // Valid JSON, but the selection is a number where a text is expected. prepareStorage()
    // therefore succeeds and the failure comes from loadEntreprise().
    writeStoredEntreprise(R"({"boutiques":[],"selectedBoutiqueId":1})");
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    await(prepareStorage());
    EXPECT_NE(awaitError(loadEntreprise()), "");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(AppState::instance().entreprise.value(), nullptr);
}

TEST_F(StartupTest, ARecordOfTheWrongKindStopsStartUpKeepsACopyAndWritesNothing) {
    // An object instead of a text, a number, and a text that is not JSON. The file itself parses
    // each time, so only the record is at fault.
    for (const char* stored :
         {R"({"boutiquier.entreprise":{"boutiques":[{"id":"b1","nom":"Centre","ville":"Lyon"}]}})",
          R"({"boutiquier.entreprise":5})", R"({"boutiquier.entreprise":"pas du JSON"})"}) {
        SCOPED_TRACE(stored);
        restart();
        QFile file(preferencesPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
        file.close();
        await(prepareStorage());
        const std::string error = awaitError(loadEntreprise());
        EXPECT_NE(error.find("illisible"), std::string::npos) << error;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(stored)); // the shops are still there
        file.close();
        EXPECT_EQ(AppState::instance().entreprise.value(), nullptr);
        // Falling back to the default shop here would write over a record that still holds the
        // user's shops.
        EXPECT_EQ(logs.count("🆕 Boutique par défaut ajoutée : Main"), 0);
        // The end of the copy's name varies, so it is looked up by pattern.
        const QStringList copies = QDir(supportDir()).entryList({"preferences.json.illisible-*"});
        ASSERT_EQ(copies.size(), 1);
        QFile copy(QDir(supportDir()).filePath(copies.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray(stored));
    }
}

TEST_F(StartupTest, ADamagedFileThatCannotBeCopiedStopsStartUpAndCopiesNeverReplaceEachOther) {
    if (!FileSizeLimit::kAvailable)
        GTEST_SKIP() << "no file size limit on this platform";
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Over 4096 bytes against a limit of 1024: the copy cannot be written in full, however little
    // else the file holds.
    const QByteArray damaged = QByteArray("{ not json, but the only list of shops: ") + QByteArray(4096, 'x');
    file.write(damaged);
    file.close();
    {
        // The copy cannot be written (as in a full or read-only folder): nothing may be written.
        FileSizeLimit limit(1024);
        EXPECT_NE(awaitError(prepareStorage()), "");
    }
    EXPECT_EQ(QFileInfo(preferencesPath()).size(), damaged.size());
    // The failed attempt leaves no partial copy that could pass for a complete one.
    EXPECT_TRUE(QDir(supportDir()).entryList({"preferences.json.illisible-*"}).isEmpty());
    EXPECT_FALSE(logs.join('\n').contains("copie conservée"));

    // Two starts in the same second keep two copies.
    await(prepareStorage());
    // Stands for a new process. prepareStorage() left the damaged file in place, so after this
    // reset the next call meets the same damage and makes its own copy.
    ProcessInstance<OpenedPreferences>::reset();
    await(prepareStorage());
    EXPECT_EQ(QDir(supportDir()).entryList({"preferences.json.illisible-*"}).size(), 2);
}

TEST_F(StartupTest, ADamagedPreferencesFileIsKeptAsideBeforeAFreshStart) {
    QFile file(preferencesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    startUp();
    const QStringList aside = QDir(supportDir()).entryList({"preferences.json.illisible-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(supportDir()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ not json"));
    // Unlike a bad record, a file that is not JSON at all does not stop the start: with the copy
    // kept, the default shop is created and selected.
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("articles"));
}

TEST_F(StartupTest, AnUnusableSupportDirectoryFails) {
    // A plain file where a parent folder is needed makes the path impossible to create, whatever
    // rights the tests run with.
    QFile blocker(rootDir() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    locations.support = rootDir() + "/blocker/support";
    EXPECT_NE(awaitError(prepareStorage()), "");
}

TEST_F(StartupTest, SelectedIdIsNoneWhenTheKeyIsAbsent) {
    writeStoredEntreprise(R"({"boutiques":[]})");
    await(prepareStorage());
    // Called without loadEntreprise(), which would store an empty selection first. Here the key is
    // still absent, so the published value is none rather than an empty text.
    await(loadSelectedBoutique());
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), std::nullopt);
    EXPECT_TRUE(logs.contains("✅ Boutique sélectionnée chargée : null"));
}
