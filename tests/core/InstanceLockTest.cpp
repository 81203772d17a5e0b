#include "core/InstanceLock.h"
#include "support/TempSupportDir.h"

#include <QDir>
#include <QFile>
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
    EXPECT_FALSE(QFile::exists(supportDir() + "/instance/afficher"));
}

TEST_F(InstanceLockTest, ARunningCopyThatDoesNotAnswerLeavesNoRequestBehind) {
    InstanceLock first(supportDir());
    ASSERT_TRUE(first.acquire()); // never listens
    InstanceLock second(supportDir());
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.askRunningCopyToShow(200));
    EXPECT_FALSE(QFile::exists(supportDir() + "/instance/afficher"));
}

TEST_F(InstanceLockTest, ALockLeftByACrashNeverBlocksTheNextStart) {
    // The lock of a process that is gone, as a crash leaves it.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QFile lock(supportDir() + "/" + InstanceLock::kLockName);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(pid) + "\nboutiquier\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();

    InstanceLock next(supportDir());
    EXPECT_TRUE(next.acquire());
}
