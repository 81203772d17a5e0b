#include "support/SqliteFile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>

QStringList sqliteRows(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path.toStdString());
    }
    // As a database browser does: a moment's lock (the program reading or writing) is waited for.
    sqlite3_busy_timeout(db, 5000);
    QStringList rows;
    const QByteArray text = sql.toUtf8();
    const char* tail = text.constData();
    // Each prepare compiles one statement and moves `tail` past it: after "CREATE TABLE t(x);
    // SELECT 1" the next turn starts at " SELECT 1".
    while (tail && *tail) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &statement, &tail) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error(message);
        }
        // Only blanks or a comment were left.
        if (!statement)
            break;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns << (sqlite3_column_type(statement, i) == SQLITE_NULL
                                ? QStringLiteral("NULL")
                                : QString::fromUtf8(
                                      reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
            rows << columns.join('|');
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            // Copied before closing, since the text belongs to the connection.
            const std::string message = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error(message);
        }
    }
    sqlite3_close(db);
    return rows;
}

void sqliteExec(const QString& path, const QString& sql) {
    sqliteRows(path, sql);
}

void sqliteShell(const QString& path, const QString& sql) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {path});
    ASSERT_TRUE(process.waitForStarted());
    process.write(sql.toUtf8());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}
