#include "db/ShopFileBackup.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "db/ArticleSchema.h"
#include "db/StockDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Copies the whole database `from` into the file `targetPath` with the online backup API.
void copyDatabase(sqlite3* from, const QString& targetPath) {
    sqlite3* to = nullptr;
    if (sqlite3_open_v2(targetPath.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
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
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    const std::string message =
        rc == SQLITE_DONE ? std::string() : describeSqliteError(rc, sqlite3_errstr(rc));
    if (sqlite3_close(to) != SQLITE_OK && message.empty()) {
        sqlite3_close_v2(to);
        throw std::runtime_error("close failed: " + targetPath.toStdString());
    }
    if (!message.empty())
        throw std::runtime_error(message);
}

// A connection of its own, closed when it goes out of scope; it waits for locks like the
// program's connections.
struct FileDatabase {
    sqlite3* db = nullptr;
    explicit FileDatabase(const QString& path, int flags = SQLITE_OPEN_READONLY) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
            const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            db = nullptr;
            throw std::runtime_error(message + " : " + path.toStdString());
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
    ~FileDatabase() { sqlite3_close_v2(db); }
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;

    // Every row of the first column.
    QStringList column(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(describeSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        const std::string message = describeSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(message);
        return values;
    }
    QString single(const char* sql) const {
        const QStringList values = column(sql);
        return values.isEmpty() ? QString() : values.first();
    }
};

// The files SQLite keeps beside a database while it is in use.
const QStringList& companionSuffixes() {
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

// Puts a database in the program's journal mode (SQLite's default, a rollback journal): the
// content of a write-ahead log is copied into the file first, and nothing is left beside it.
void useRollbackJournal(const QString& path) {
    FileDatabase database(path, SQLITE_OPEN_READWRITE);
    const QString mode = database.single("PRAGMA journal_mode = DELETE");
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw std::runtime_error("le mode de journal de " + path.toStdString() + " reste " +
                                 mode.toStdString());
}

void checkSource(const QString& source) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("impossible de lire " + source.toStdString() + " : " +
                                 file.errorString().toStdString());
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        throw std::runtime_error("le fichier n'est pas une base SQLite : " + source.toStdString());
    file.close();
    FileDatabase database(source);
    if (const QString check = database.single("PRAGMA quick_check"); check != QLatin1String("ok"))
        throw std::runtime_error("base SQLite endommagée (" + check.toStdString() +
                                 ") : " + source.toStdString());
    if (database.single("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'articles'") !=
        QLatin1String("1"))
        throw std::runtime_error("la base ne contient pas de table articles : " + source.toStdString());
    // The rules the program applies when it opens a shop: the same version, the same columns.
    // Version 0 means "no table yet": the open would try to create the table and fail.
    const QString version = database.single("PRAGMA user_version");
    if (version == QLatin1String("0"))
        throw std::runtime_error("la base n'a pas de version (user_version 0) : " + source.toStdString());
    QStringList columns = database.column("SELECT name FROM pragma_table_info('articles')");
    QStringList expected;
    for (const ArticleSchema::Column& column : ArticleSchema::kColumns)
        expected << QString::fromLatin1(column.name);
    columns.sort();
    expected.sort();
    if (columns != expected)
        throw std::runtime_error("la table articles n'a pas les colonnes d'une boutique (" +
                                 columns.join(QStringLiteral(", ")).toStdString() +
                                 ") : " + source.toStdString());
}

void removeQuietly(const QString& path) {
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
        throw std::runtime_error("impossible de déplacer " + from.toStdString() + " vers " +
                                 to.toStdString() + " : " + error.toStdString());
}

// Moves a database with the files beside it; gives what was moved, for putting it back.
std::vector<std::pair<QString, QString>> moveDatabase(const QString& from, const QString& to) {
    std::vector<std::pair<QString, QString>> moved;
    try {
        move(from, to);
        moved.emplace_back(from, to);
        for (const QString& suffix : companionSuffixes())
            if (QFileInfo::exists(from + suffix)) {
                move(from + suffix, to + suffix);
                moved.emplace_back(from + suffix, to + suffix);
            }
    } catch (...) {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            Paths::moveWithoutReplacing(it->second, it->first);
        throw;
    }
    return moved;
}
} // namespace

QString backupTimeStamp(const LocalDateTime& when) {
    const QDate date = when.date();
    const std::int64_t secondsOfDay = ((when.micros() / 1'000'000) % 86'400 + 86'400) % 86'400;
    return twoDigits(date.day()) + QString::number(date.year()).rightJustified(4, QLatin1Char('0')) +
           twoDigits(date.month()) + QLatin1Char('_') + twoDigits(int(secondsOfDay / 3600)) +
           twoDigits(int(secondsOfDay / 60 % 60)) + twoDigits(int(secondsOfDay % 60));
}

QString safeFileNamePart(const QString& name) {
    QString safe = name;
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\<>:\"|?*").contains(c))
            c = QLatin1Char('_');
    // File names hold at most 255 bytes (Linux) or 255 UTF-16 units (Windows): the name part is
    // cut, between two characters, so that the time stamp and the extensions always fit.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, safe);
    qsizetype end = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        if (safe.left(next).toUtf8().size() > kMaxNameBytes)
            break;
        end = next;
    }
    return safe.left(end);
}

QCoro::Task<QString> backupShopFile(Boutique shop, LocalDateTime when) {
    const QString source = StockDatabase::shopFilePath(shop.id);
    const QString downloads = Paths::downloadsDirectory();
    if (downloads.isEmpty())
        throw std::runtime_error("dossier des téléchargements introuvable");
    const QString target =
        Paths::join(downloads, safeFileNamePart(shop.nom) + QLatin1Char('_') + backupTimeStamp(when) +
                                   QStringLiteral("_backup_articles.db"));
    auto work = DatabaseWorker::instance().run([source, target] {
        if (!QFileInfo::exists(source))
            throw std::runtime_error("fichier introuvable : " + source.toStdString());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw std::runtime_error("impossible de créer le dossier " + target.toStdString());
        // The copy is made beside the target, then moved over it in one step.
        const QString partial = target + QStringLiteral(".partiel");
        removeDatabaseQuietly(partial);
        try {
            if (ConnectionPtr open = ConnectionFactory::instance().find(source)) {
                copyDatabase(open->handle(), partial);
            } else {
                FileDatabase database(source);
                copyDatabase(database.db, partial);
            }
            useRollbackJournal(partial);
            // The newer copy of the same second replaces the older; a file held for a moment by
            // another program is tried again.
            std::error_code renamed;
            for (int attempt = 1; attempt <= Paths::kMoveAttempts; ++attempt) {
                std::filesystem::rename(fsPath(partial), fsPath(target), renamed);
                if (!renamed)
                    break;
                if (attempt < Paths::kMoveAttempts)
                    QThread::msleep(Paths::kMovePauseMs);
            }
            if (renamed)
                throw std::runtime_error("impossible de nommer la copie " + target.toStdString() + " : " +
                                         renamed.message());
        } catch (...) {
            removeDatabaseQuietly(partial);
            throw;
        }
    });
    co_await std::move(work);
    co_return target;
}

QCoro::Task<> checkRestoreSource(QString source) {
    auto work = DatabaseWorker::instance().run([source] { checkSource(source); });
    co_await std::move(work);
}

QCoro::Task<RestoreResult> restoreShopFile(Boutique shop, QString source, LocalDateTime when) {
    const QString target = StockDatabase::shopFilePath(shop.id);
    const QString asideStem =
        Paths::join(Paths::supportDirectory(), shop.id + QStringLiteral("_backup_") + backupTimeStamp(when));
    const QString temporary =
        target + QStringLiteral(".restauration-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Check the source and copy it beside the target before the shop's file is touched. The copy
    // is put in the program's journal mode, so that it is one file, whole.
    auto work2 = DatabaseWorker::instance().run([source, temporary] {
        try {
            checkSource(source);
            FileDatabase database(source);
            copyDatabase(database.db, temporary);
            useRollbackJournal(temporary);
        } catch (...) {
            removeDatabaseQuietly(temporary);
            throw;
        }
    });
    co_await std::move(work2);

    // Nothing may hold the shop's file while it is replaced.
    co_await StockDatabase::instance().closeShopConnections(shop.id);

    auto work3 = DatabaseWorker::instance().run([target, asideStem, temporary] {
        RestoreResult result{target, std::nullopt};
        std::vector<std::pair<QString, QString>> setAside;
        try {
            if (QFileInfo::exists(target)) {
                // What a write-ahead log or a journal holds goes into the former file first; when
                // that cannot be done, they are moved with it, so the restored file never gets them.
                try {
                    useRollbackJournal(target);
                } catch (const std::exception& error) {
                    logLine(QStringLiteral("⚠️ Ancienne base laissée avec son journal : ") +
                            QString::fromUtf8(error.what()));
                }
                QString aside = Paths::unusedName(asideStem, QStringLiteral(".db"));
                for (int counter = 2;
                     std::any_of(companionSuffixes().begin(), companionSuffixes().end(),
                                 [&](const QString& s) { return QFileInfo::exists(aside + s); });
                     ++counter)
                    aside = Paths::unusedName(asideStem + QLatin1Char('-') + QString::number(counter),
                                              QStringLiteral(".db"));
                setAside = moveDatabase(target, aside);
                result.setAside = aside;
            }
            move(temporary, target);
        } catch (...) {
            for (auto it = setAside.rbegin(); it != setAside.rend(); ++it)
                Paths::moveWithoutReplacing(it->second, it->first);
            removeDatabaseQuietly(temporary);
            throw;
        }
        return result;
    });
    co_return co_await std::move(work3);
}
