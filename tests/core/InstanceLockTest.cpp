#include "core/InstanceLock.h"
#include "support/TempSupportDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <gtest/gtest.h>

using InstanceLockTest = TempSupportDir;

TEST_F(InstanceLockTest, ASecondStartHandsOverToTheRunningCopy) {
    InstanceLock first(supportDir());
    ASSERT_TRUE(first.acquire());
    int shown = 0;
    first.onShowRequested([&] { ++shown; });

    InstanceLock second(supportDir());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.askRunningCopyToShow());
    EXPECT_EQ(shown, 1);
    // Asked while the running copy had no window yet: shown once it has one.
    InstanceLock third(supportDir());
    EXPECT_FALSE(third.acquire());
    EXPECT_TRUE(third.askRunningCopyToShow());
    EXPECT_EQ(shown, 2);
}

TEST_F(InstanceLockTest, ARequestMadeWhileTheRunningCopyStartsIsAnsweredOnceItsWindowIsThere) {
    InstanceLock first(supportDir());
    ASSERT_TRUE(first.acquire());
    InstanceLock second(supportDir());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.askRunningCopyToShow());
    int shown = 0;
    first.onShowRequested([&] { ++shown; });
    EXPECT_EQ(shown, 1);
}

// Whatever a lock file holds, a start with no running copy proceeds; only a copy answering on
// the socket blocks.
TEST_F(InstanceLockTest, NoLockFileBlocksAStartWhenNoCopyRuns) {
    const QString lockPath = supportDir() + "/" + InstanceLock::kLockName;
    // The lock of a process that is gone, as a crash leaves it.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const std::vector<std::pair<const char*, QByteArray>> files{
        {"crash", QByteArray::number(pid) + "\nboutiquier\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
        {"empty after a power cut", QByteArray()},
        {"garbage", QByteArray("\x01\xFF\x00 verrou ?", 12)},
        {"a live process of another machine", self + "\nboutiquier\nautre-machine\n"},
        {"a live process here that is no copy of the program",
         self + "\nboutiquier\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        {
            InstanceLock next(supportDir());
            EXPECT_TRUE(next.acquire());
            // And it is a real lock: the start after it hands over.
            InstanceLock after(supportDir());
            EXPECT_FALSE(after.acquire());
        }
        QFile::remove(lockPath);
    }
    // A folder where the lock goes is set aside, not deleted.
    ASSERT_TRUE(QDir().mkpath(lockPath + "/dedans"));
    InstanceLock next(supportDir());
    EXPECT_TRUE(next.acquire());
    EXPECT_TRUE(QFileInfo(lockPath).isFile());
    EXPECT_TRUE(QFileInfo::exists(lockPath + ".ancien/dedans"));
}
