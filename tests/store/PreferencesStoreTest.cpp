/*
 * Puts preferences files on disk by hand, opens the store through its asynchronous opening, and
 * compares what it reads and writes with the exact bytes of the file. The opening is shared
 * through ProcessInstance, so a file must be in place before the first open, and a test that opens
 * again on other content must reset it first. Failed writes are checked in the error text, in the
 * value read back and in the files left in the support directory.
 */
#include "store/PreferencesStore.h"
#include "core/ProcessInstance.h"
#include "support/Await.h"
#include "support/FileSizeLimit.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using PreferencesStoreTest = TempSupportDir;

namespace {
// A failed ASSERT here leaves only this helper, and the calling test goes on. The bytes are
// flushed when the QFile is destroyed on return, so the store can be opened straight after.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
QByteArray readFile(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}
} // namespace

TEST_F(PreferencesStoreTest, OddFilesOpenAsAnEmptyStore) {
    for (const QByteArray& content :
         {QByteArray(), QByteArray("  \n"), QByteArray("[1,2]"), QByteArray("\"x\"")}) {
        SCOPED_TRACE(content.toStdString());
        // Without this, the later rounds would get the store of the first content again and their
        // own file would go untested.
        ProcessInstance<OpenedPreferences>::reset();
        writeFile(preferencesPath(), content);
        PreferencesStore* store = await(PreferencesStore::open());
        EXPECT_EQ(store->read("entreprise"), std::nullopt);
    }
    ProcessInstance<OpenedPreferences>::reset();
    QFile::remove(preferencesPath());
    EXPECT_EQ(await(PreferencesStore::open())->read("entreprise"), std::nullopt);
}

TEST_F(PreferencesStoreTest, KeysCarryThePrefixOnDiskAndReadBack) {
    writeFile(preferencesPath(), R"({"boutiquier.a":"1","autre":"x","boutiquier.n":3})");
    PreferencesStore* store = await(PreferencesStore::open());
    EXPECT_EQ(store->read("a"), QStringLiteral("1"));
    // The key is looked up as "boutiquier.autre", so the bare "autre" in the file stays out of
    // reach.
    EXPECT_EQ(store->read("autre"), std::nullopt);
    EXPECT_EQ(await(PreferencesStore::open()), store); // one shared opening
    await(store->write("b", "é"));
    // Keys of other programs and values the store cannot read are written back as found.
    EXPECT_EQ(readFile(preferencesPath()),
              QByteArray(R"({"boutiquier.a":"1","autre":"x","boutiquier.n":3,"boutiquier.b":"é"})"));
}

TEST_F(PreferencesStoreTest, AValueOfTheWrongKindIsDamagedNotAbsent) {
    writeFile(preferencesPath(), R"({"boutiquier.n":3,"boutiquier.o":{"a":1}})");
    PreferencesStore* store = await(PreferencesStore::open());
    for (const char* key : {"n", "o"}) {
        try {
            store->read(key);
            ADD_FAILURE() << key << " was read";
        } catch (const PreferencesError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains("endommagée")) << error.what();
        }
    }
}

TEST_F(PreferencesStoreTest, AFailedWriteFailsTheTaskAndTakesTheChangeBack) {
    PreferencesStore* store = await(PreferencesStore::open());
    // A directory where the file should be: every replacement fails, even for root.
    ASSERT_TRUE(QDir().mkpath(preferencesPath() + "/occupied"));
    const std::string error = awaitError(store->write("a", "2"));
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(PreferencesStore::kWriteFailed, 0), 0u) << error;
    EXPECT_EQ(store->read("a"), std::nullopt);
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.last().startsWith("❌ Échec d'écriture des préférences")) << logs.last().toStdString();
    EXPECT_TRUE(QDir(preferencesPath()).exists("occupied"));
    EXPECT_EQ(QDir(supportDir()).entryList(QDir::Files), QStringList());
}

TEST_F(PreferencesStoreTest, AFullDiskLeavesTheFileAsItWas) {
    if (!FileSizeLimit::kAvailable)
        GTEST_SKIP() << "no file size limit on this platform";
    PreferencesStore* store = await(PreferencesStore::open());
    // Makes a file of some 328 bytes, so the limit below is about 164 and the larger rewrite
    // cannot fit.
    await(store->write("entreprise", QString(300, 'e')));
    const QByteArray before = readFile(preferencesPath());
    std::string error;
    {
        // Room for less than the file: the write is buffered, and fails only when flushed.
        FileSizeLimit limit(static_cast<rlim_t>(before.size() / 2));
        error = awaitError(store->write("selection", "boutique"));
    }
    EXPECT_EQ(error.rfind("Espace disque insuffisant : ", 0), 0u) << error;
    // Searched anywhere, since the disk space message comes first here.
    EXPECT_NE(error.find(PreferencesStore::kWriteFailed), std::string::npos) << error;
    EXPECT_EQ(readFile(preferencesPath()), before);
    EXPECT_EQ(store->read("selection"), std::nullopt);
    // Nothing else is left, and the spare copy is the file as it was.
    EXPECT_EQ(QDir(supportDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"preferences.json", "preferences.json.copie"}));
    EXPECT_EQ(readFile(preferencesPath() + ".copie"), before);
}
