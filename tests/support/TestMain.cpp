#include "core/Language.h"
#include "db/DatabaseWorker.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    ImportWorker::shutdown();
    DatabaseWorker::shutdown();
    return result;
}
