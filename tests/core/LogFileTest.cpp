/*
 * Checks what ends up in the log file and what happens to a log that is already full. Each test
 * installs the log in the temporary support folder, writes lines, closes it, then reads the result
 * from disk. The log is reached through static calls, so tear-down closes it for the next test.
 */
#include "core/LogFile.h"
#include "core/LogLine.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace {
Q_LOGGING_CATEGORY(testCategory, "boutiquier.test")

QString contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

class LogFileTest : public TempSupportDir {
  protected:
    void TearDown() override {
        // Comes before the base tear-down, and also covers a test that stopped at a failed ASSERT
        // before its own close.
        LogFile::close();
        TempSupportDir::TearDown();
    }
    QString logPath() const { return supportDir() + "/" + LogFile::kFileName; }
};

// What the program says is kept in its folder: its own lines and Qt's messages, with their times.
TEST_F(LogFileTest, TheProgramsLinesAndQtsMessagesGoToTheFile) {
    logLine("avant l'installation");
    ASSERT_TRUE(LogFile::install(supportDir()));
    logLine("✅ Boutique sélectionnée chargée : a");
    qCWarning(testCategory) << "un avertissement";
    LogFile::close();
    logLine("après");
    const QString text = contentOf(logPath());
    EXPECT_TRUE(text.contains(" ✅ Boutique sélectionnée chargée : a\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[boutiquier.test warning] un avertissement")) << text.toStdString();
    EXPECT_FALSE(text.contains("avant l'installation"));
    EXPECT_FALSE(text.contains("après"));
}

// Past its size the log becomes the previous one; an older previous one goes.
TEST_F(LogFileTest, AFullLogIsKeptAsThePreviousOne) {
    {
        // The inner block destroys both files, which flushes and closes them, before install looks
        // at the log's size.
        QFile old(logPath() + ".1");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("la plus ancienne\n");
        QFile full(logPath());
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        full.write(QByteArray(LogFile::kMaxBytes, 'x'));
    }
    ASSERT_TRUE(LogFile::install(supportDir()));
    logLine("nouvelle ligne");
    LogFile::close();
    // Exactly the full log's size: the older copy was replaced, not added to.
    EXPECT_EQ(QFile(logPath() + ".1").size(), LogFile::kMaxBytes);
    EXPECT_TRUE(contentOf(logPath()).endsWith(" nouvelle ligne\n"));
    EXPECT_LT(QFile(logPath()).size(), 1000);
}
