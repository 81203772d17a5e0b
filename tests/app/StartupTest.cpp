/*
 * Runs the start-up steps against a preferences file and checks what ends up on disk, in AppState
 * and in the log. The tests cover a first start, incomplete records, a record of the wrong type, a
 * damaged file and a folder that cannot be made. Storage is prepared before any load, either
 * through startUp() or step by step. Stored JSON is compared as exact text, so key order and
 * spacing count.
 */
#include "app/Startup.h"
#include "app/AppState.h"
#include "app/Paths.h"
#include "support/Await.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// Start-up as main runs it, then the two loads the root screen starts once.
void startUp() {
    // The second loadEntreprise() meets what the first one stored, so a default shop added twice
    // would show in the log counts below.
    await(prepareStorage());
    await(loadEntreprise());
    await(loadEntreprise());
    await(loadSelectedBoutique());
}
} // namespace

using StartupTest = TempSupportDir;

TEST_F(StartupTest, FirstStartCreatesTheDefaultShopOnce) {
    const QString nested = supportDir() + "/a/b/c";
    Paths::setSupportDirectoryForTests(nested);
    startUp();
    EXPECT_TRUE(QDir(nested).exists());
    QFile file(nested + "/preferences.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is one JSON object whose value is itself JSON text held in a string, hence the
    // escaped quotes.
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
    // The first record lacks a selection and gets an empty one, with no default shop. The second
    // has no shops, so the default is added and its id replaces "x". The third loses the keys
    // "raison" and "x" but keeps its accents and its selection "0".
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
        // The third case expects no default-shop line right after the second logged one, so each
        // case has to begin with an empty log.
        restart();
        writeStoredEntreprise(QString::fromUtf8(c.stored));
        startUp();
        EXPECT_EQ(storedEntreprise(), QString::fromUtf8(c.expectedText));
        EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QString::fromUtf8(c.expectedSelection));
        EXPECT_EQ(logs.count("🆕 Boutique par défaut ajoutée : Main"), c.defaultShopLogs);
    }
}

TEST_F(StartupTest, AnUnreadableRecordStopsStartUpAndKeepsTheFile) {
    // Valid JSON, but the selection is a number instead of a text. The load has to fail without
    // writing, since falling back to a default would overwrite the user's shops.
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

// Unlike a record of the wrong type, a file that is not JSON at all does not stop start-up: its
// bytes move to a file with a varying suffix, hence the wildcard, and the default shop is created.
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
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("articles"));
}

TEST_F(StartupTest, AnUnusableSupportDirectoryFails) {
    // A plain file stands where a parent folder is needed, so creating the path fails even for a
    // user whom permissions would not stop.
    QFile blocker(rootDir() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Paths::setSupportDirectoryForTests(rootDir() + "/blocker/support");
    EXPECT_NE(awaitError(prepareStorage()), "");
}

TEST_F(StartupTest, SelectedIdIsNoneWhenTheKeyIsAbsent) {
    writeStoredEntreprise(R"({"boutiques":[]})");
    // loadEntreprise() is left out on purpose: it would complete the record and store a selection.
    // An absent key reads as no value, which differs from the empty text.
    await(prepareStorage());
    await(loadSelectedBoutique());
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), std::nullopt);
    EXPECT_TRUE(logs.contains("✅ Boutique sélectionnée chargée : null"));
}
