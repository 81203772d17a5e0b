/*
 * Copies, opens, checks, moves and deletes whole SQLite database files, apart from the shared
 * connections of ConnectionFactory. FileDatabase holds a connection of its own for as long as the
 * object lives, and the journal and lock checks run their statements through one. Deleting, moving
 * and choosing a name work from one list of side-file suffixes, so that a database and its side
 * files are treated as a unit. Failures are thrown as std::runtime_error, except in the two quiet
 * removals, which swallow them for use in cleanup.
 */
#include "db/DatabaseFiles.h"

#include "core/Paths.h"
#include "core/WholeFileWriter.h"
#include "db/ArticleSchema.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <cerrno>

#include <algorithm>
#include <stdexcept>

namespace DatabaseFiles {
// Goes through UTF-16, so accented names do not depend on the system's narrow character encoding.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

// `from` stays open and belongs to the caller. A database already at `targetPath` has its content
// replaced. A throw leaves there whatever was written; removeDatabaseQuietly clears it.
void copyDatabase(sqlite3* from, const QString& targetPath) {
    sqlite3* to = nullptr;
    if (sqlite3_open_v2(targetPath.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails: it carries the message and must
        // still be closed. It is null only when memory ran out.
        const std::string message = to ? sqlite3_errmsg(to) : "out of memory";
        sqlite3_close_v2(to);
        throw std::runtime_error(message + " : " + targetPath.toStdString());
    }
    sqlite3_busy_timeout(to, kBusyTimeoutMs);
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        const std::string message = sqlite3_errmsg(to);
        sqlite3_close_v2(to);
        throw std::runtime_error(message);
    }
    // -1 copies every page in one call, so no other writer's change can fall between two steps.
    const int rc = sqlite3_backup_step(backup, -1);
    // Saved at once, since finishing the backup makes system calls that may change errno.
    const int stepErrno = errno;
    sqlite3_backup_finish(backup); // sets the target's error, and the system's error with it
    // A failed write can come back as a general I/O error, for example extended code 778, where
    // 778 & 0xFF is 10 and not SQLITE_FULL. The system's error then tells whether space was the
    // cause.
    const int systemError = sqlite3_system_errno(to) != 0 ? sqlite3_system_errno(to) : stepErrno;
    std::string message;
    if (rc != SQLITE_DONE) {
        // A full disk (or a file size limit) is said as such, with the file that could not be made.
        const bool full = (rc & 0xFF) == SQLITE_FULL || systemError == ENOSPC || systemError == EFBIG;
        message = full ? WholeFileWriter::failureText(targetPath, QString(), ENOSPC).toStdString()
                       : describeSqliteError(rc, sqlite3_errstr(rc));
    }
    // The close comes first in the condition, so it is tried after a failed copy too; the copy's
    // error then takes precedence over the close's.
    if (sqlite3_close(to) != SQLITE_OK && message.empty()) {
        sqlite3_close_v2(to);
        throw std::runtime_error("close failed: " + targetPath.toStdString());
    }
    if (!message.empty())
        throw std::runtime_error(message);
}

// Neither mode creates a file: a missing one is an error, not a new empty database.
FileDatabase::FileDatabase(const QString& path, bool readWrite) {
    const int flags = readWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        // The destructor does not run when a constructor throws, so the handle is closed here.
        sqlite3_close_v2(db);
        db = nullptr;
        throw std::runtime_error(message + " : " + path.toStdString());
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

FileDatabase::~FileDatabase() {
    sqlite3_close_v2(db);
}

QStringList FileDatabase::column(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(describeSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
    QStringList values;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // Read before finalizing, while the connection still holds the step's error; used only if the
    // rows did not end normally.
    const std::string message = describeSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(message);
    return values;
}

// No row and a NULL value both give an empty string.
QString FileDatabase::single(const char* sql) const {
    const QStringList values = column(sql);
    return values.isEmpty() ? QString() : values.first();
}

std::int64_t FileDatabase::lineCount() const {
    const std::string count = std::string("SELECT count(*) FROM ") + ArticleSchema::kTable; // a constant
    return single(count.c_str()).toLongLong();
}

// The files SQLite keeps beside a database while it is in use.
const QStringList& companionSuffixes() {
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

// Puts a database in the program's journal mode (SQLite's default, a rollback journal): the
// content of a write-ahead log is copied into the file first, and nothing is left beside it.
void useRollbackJournal(const QString& path) {
    FileDatabase database(path, true);
    const QString mode = database.single("PRAGMA journal_mode = DELETE");
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw std::runtime_error(
            QCoreApplication::translate("DatabaseFiles", "le mode de journal de %1 reste %2")
                .arg(path, mode)
                .toStdString());
}

void checkNobodyElseUses(const QString& path) {
    FileDatabase database(path, true);
    // Waits up to kBusyTimeoutMs (5 s) for other connections' locks, this program's included.
    // Nothing is written, and the rollback lets the lock go at once.
    const int rc = sqlite3_exec(database.db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw std::runtime_error(std::string(kBusyText) + " : " + path.toStdString());
    if (rc != SQLITE_OK)
        throw std::runtime_error(
            describeSqliteError(sqlite3_extended_errcode(database.db), sqlite3_errmsg(database.db)));
    sqlite3_exec(database.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void removeQuietly(const QString& path) {
    // With an error code, remove does not throw, and a missing file is no error.
    std::error_code ignored;
    std::filesystem::remove(fsPath(path), ignored);
}

// A database and the files SQLite may have left beside it: nothing of a failed copy remains.
void removeDatabaseQuietly(const QString& path) {
    removeQuietly(path);
    for (const QString& suffix : companionSuffixes())
        removeQuietly(path + suffix);
}

void move(const QString& from, const QString& to) {
    if (const QString error = Paths::moveWithoutReplacing(from, to); !error.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate("DatabaseFiles", "impossible de déplacer %1 vers %2 : %3")
                .arg(from, to, error)
                .toStdString());
}

// Moves a database with the files beside it; gives what was moved, for putting it back.
std::vector<std::pair<QString, QString>> moveDatabase(const QString& from, const QString& to) {
    std::vector<std::pair<QString, QString>> moved;
    // Runs on any throw below, undoing in reverse: if moving "-wal" fails after the database and
    // "-journal" moved, "-journal" goes back first, then the database.
    auto putBack = qScopeGuard([&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            Paths::moveWithoutReplacing(it->second, it->first);
    });
    move(from, to);
    // Recorded only once the move has succeeded, so the guard never tries to put back a file that
    // did not move.
    moved.emplace_back(from, to);
    for (const QString& suffix : companionSuffixes())
        if (QFileInfo::exists(from + suffix)) {
            move(from + suffix, to + suffix);
            moved.emplace_back(from + suffix, to + suffix);
        }
    putBack.dismiss();
    return moved;
}
// A name is refused if a side file already stands beside it, since SQLite could take an old
// journal for the new database's own. With stem "a", a.db free but a.db-wal present, the next try
// starts from "a-2".
QString unusedDatabaseName(const QString& stem) {
    QString name = Paths::unusedName(stem, QStringLiteral(".db"));
    for (int counter = 2;
         std::any_of(companionSuffixes().begin(), companionSuffixes().end(),
                     [&](const QString& suffix) { return QFileInfo::exists(name + suffix); });
         ++counter)
        name = Paths::unusedName(stem + QLatin1Char('-') + QString::number(counter), QStringLiteral(".db"));
    return name;
}
} // namespace DatabaseFiles
