#include "db/ShopFileBackup.h"

#include "app/Paths.h"
#include "db/StockDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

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
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) {
        const std::string message = sqlite3_errmsg(to);
        sqlite3_close_v2(to);
        throw std::runtime_error(message);
    }
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    const std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errstr(rc);
    if (sqlite3_close(to) != SQLITE_OK && message.empty()) {
        sqlite3_close_v2(to);
        throw std::runtime_error("close failed: " + targetPath.toStdString());
    }
    if (!message.empty())
        throw std::runtime_error(message);
}

// A read-only connection that is closed when it goes out of scope.
struct ReadOnlyDatabase {
    sqlite3* db = nullptr;
    explicit ReadOnlyDatabase(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            db = nullptr;
            throw std::runtime_error(message + " : " + path.toStdString());
        }
    }
    ~ReadOnlyDatabase() { sqlite3_close_v2(db); }
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    QString single(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        QString value;
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(message);
        return value;
    }
};

void checkRestoreSource(const QString& source) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("impossible de lire " + source.toStdString() + " : " +
                                 file.errorString().toStdString());
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        throw std::runtime_error("le fichier n'est pas une base SQLite : " + source.toStdString());
    file.close();
    ReadOnlyDatabase database(source);
    if (const QString check = database.single("PRAGMA quick_check"); check != QLatin1String("ok"))
        throw std::runtime_error("base SQLite endommagée (" + check.toStdString() +
                                 ") : " + source.toStdString());
    if (database.single("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'articles'") !=
        QLatin1String("1"))
        throw std::runtime_error("la base ne contient pas de table articles : " + source.toStdString());
}

void removeQuietly(const QString& path) {
    std::error_code ignored;
    std::filesystem::remove(fsPath(path), ignored);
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
    return safe;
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
        removeQuietly(partial);
        try {
            if (ConnectionPtr open = ConnectionFactory::instance().find(source)) {
                copyDatabase(open->handle(), partial);
            } else {
                ReadOnlyDatabase database(source);
                copyDatabase(database.db, partial);
            }
            std::filesystem::rename(fsPath(partial), fsPath(target));
        } catch (...) {
            removeQuietly(partial);
            throw;
        }
    });
    co_await std::move(work);
    co_return target;
}

QCoro::Task<RestoreResult> restoreShopFile(Boutique shop, QString source, LocalDateTime when) {
    const QString target = StockDatabase::shopFilePath(shop.id);
    const QString asideName = Paths::join(Paths::supportDirectory(), shop.id + QStringLiteral("_backup_") +
                                                                         backupTimeStamp(when) + ".db");
    const QString temporary =
        target + QStringLiteral(".restauration-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Check the source and copy it beside the target before the shop's file is touched.
    auto work2 = DatabaseWorker::instance().run([source, temporary] {
        try {
            checkRestoreSource(source);
            ReadOnlyDatabase database(source);
            copyDatabase(database.db, temporary);
        } catch (...) {
            removeQuietly(temporary);
            throw;
        }
    });
    co_await std::move(work2);

    // Nothing may hold the shop's file while it is replaced.
    co_await StockDatabase::instance().closeShopConnections(shop.id);

    auto work3 = DatabaseWorker::instance().run([target, asideName, temporary] {
        RestoreResult result{target, std::nullopt};
        try {
            if (QFileInfo::exists(target)) {
                std::filesystem::rename(fsPath(target), fsPath(asideName));
                result.setAside = asideName;
                // A journal left beside the former file would be applied to the new one.
                const QString journal = target + QStringLiteral("-journal");
                if (QFileInfo::exists(journal))
                    std::filesystem::rename(fsPath(journal), fsPath(asideName + QStringLiteral("-journal")));
            }
            std::filesystem::rename(fsPath(temporary), fsPath(target));
        } catch (...) {
            if (result.setAside && !QFileInfo::exists(target)) {
                std::error_code ignored;
                std::filesystem::rename(fsPath(asideName), fsPath(target), ignored);
            }
            removeQuietly(temporary);
            throw;
        }
        return result;
    });
    co_return co_await std::move(work3);
}
