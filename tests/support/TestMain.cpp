#include "core/Language.h"
#include "core/ProcessInstance.h"
#include "db/DatabaseWorker.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // libpq's password file is one of this run's, never the user's (~/.pgpass).
    QTemporaryDir passwords;
    qputenv("PGPASSFILE", passwords.filePath(QStringLiteral("pgpass")).toLocal8Bit());
    // Nor its certificate authorities (~/.postgresql/root.crt): a server's is the one the test keeps.
    qputenv("PGSSLROOTCERT", passwords.filePath(QStringLiteral("root.crt")).toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Boutiquier"));
    // The tests see the window as a French user does, whatever this machine's language.
    installUiLanguage(UiLanguage::French);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // What the last test left on its way (a timer's look at the open shop's file, a sync's read)
    // comes back before the workers go: a task still awaiting a worker's answer would never end,
    // and its frame would be taken for a leak.
    const bool answered = QTest::qWaitFor(
        [] {
            return (!ProcessInstance<DatabaseWorker>::exists() ||
                    DatabaseWorker::instance().pendingAnswers() == 0) &&
                   (!ProcessInstance<ServerWorker>::exists() ||
                    ServerWorker::instance().pendingAnswers() == 0);
        },
        10000);
    if (!answered)
        std::fputs("A worker's job was still unanswered at the end of the tests.\n", stderr);
    ImportWorker::shutdown();
    DatabaseWorker::shutdown();
    return result;
}
