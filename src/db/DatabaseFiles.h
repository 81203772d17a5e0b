#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

struct sqlite3;

// Whole database files, handled outside the program's connections (worker thread only): copies,
// journal mode, and moves that take the files SQLite keeps beside a database along.
namespace DatabaseFiles {
std::filesystem::path fsPath(const QString& path);

// Copies the whole database `from` into the file `targetPath` with the online backup API.
void copyDatabase(sqlite3* from, const QString& targetPath);

// A connection of its own, closed when it goes out of scope; it waits for locks like the
// program's connections.
struct FileDatabase {
    sqlite3* db = nullptr;
    // Read-only unless `readWrite`.
    explicit FileDatabase(const QString& path, bool readWrite = false);
    ~FileDatabase();
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;

    // Every row of the first column.
    QStringList column(const char* sql) const;
    QString single(const char* sql) const;
    // How many stock lines the file holds.
    std::int64_t lineCount() const;
};

// The files SQLite keeps beside a database while it is in use.
const QStringList& companionSuffixes();

// Puts a database in the program's journal mode (SQLite's default, a rollback journal): the
// content of a write-ahead log is copied into the file first, and nothing is left beside it.
void useRollbackJournal(const QString& path);

// Throws kBusyText when no exclusive lock on the database can be had after the usual wait: another
// program is reading or writing it, and replacing the file under it would break that program's
// next commit.
inline constexpr const char* kBusyText = "Le fichier de la boutique est occupé par un autre programme";
void checkNobodyElseUses(const QString& path);

void removeQuietly(const QString& path);
// A database and the files SQLite may have left beside it: nothing of a failed copy remains.
void removeDatabaseQuietly(const QString& path);
// Moves a file without replacing one; throws with the reason.
void move(const QString& from, const QString& to);
// Moves a database with the files beside it; gives what was moved, for putting it back. On
// failure what was moved is put back and the error thrown.
std::vector<std::pair<QString, QString>> moveDatabase(const QString& from, const QString& to);
// "<stem>.db", or "<stem>-2.db"…: a name that neither a database nor its companions use.
QString unusedDatabaseName(const QString& stem);
} // namespace DatabaseFiles
