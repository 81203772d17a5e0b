#include "db/ShopFileBackup.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/PrivateFiles.h"
#include "core/Retry.h"
#include "db/ArticleSchema.h"
#include "db/BackupNames.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseFiles.h"
#include "db/ShopFileFormat.h"
#include "db/StockDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

using namespace DatabaseFiles;

namespace {
// The names of copies being made: never a name a shop, a backup or a copy is given.
constexpr const char* kPartialSuffix = ".partiel";
constexpr const char* kRestoringInfix = ".restauration-";

void checkSource(const QString& source) {
    ShopFileFormat::refuseEmptied(source);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QCoreApplication::translate("ShopFileBackup", "impossible de lire %1 : %2")
                                     .arg(source, file.errorString())
                                     .toStdString());
    if (file.read(16) != QByteArray("SQLite format 3\0", 16))
        throw std::runtime_error(
            QCoreApplication::translate("ShopFileBackup", "le fichier n'est pas une base SQLite : %1")
                .arg(source)
                .toStdString());
    file.close();
    FileDatabase database(source);
    if (const QString check = database.single("PRAGMA quick_check"); check != QLatin1String("ok"))
        throw std::runtime_error(
            QCoreApplication::translate("ShopFileBackup", "base SQLite endommagée (%1) : %2")
                .arg(check, source)
                .toStdString());
    const std::string table = ArticleSchema::kTable; // a constant of the program, never user text
    if (database.single(
            ("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'").c_str()) !=
        QLatin1String("1"))
        throw std::runtime_error(
            QCoreApplication::translate("ShopFileBackup", "la base ne contient pas de table articles : %1")
                .arg(source)
                .toStdString());
    // The rules the program applies when it opens a shop.
    ShopFileFormat::check(database.db, source);
}
} // namespace

void copyShopFile(const QString& source, const QString& target) {
    if (!QFileInfo::exists(source))
        throw std::runtime_error(QCoreApplication::translate("ShopFileBackup", "fichier introuvable : %1")
                                     .arg(source)
                                     .toStdString());
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw std::runtime_error(
            QCoreApplication::translate("ShopFileBackup", "impossible de créer le dossier %1")
                .arg(target)
                .toStdString());
    // The copy is made beside the target, then moved over it in one step.
    const QString partial = target + QString::fromLatin1(kPartialSuffix);
    removeDatabaseQuietly(partial);
    auto cleanUp = qScopeGuard([&] { removeDatabaseQuietly(partial); }); // nothing of a failed copy stays
    {
        if (ConnectionPtr open = ConnectionFactory::instance().find(source)) {
            copyDatabase(open->handle(), partial);
        } else {
            FileDatabase database(source);
            copyDatabase(database.db, partial);
        }
        useRollbackJournal(partial);
        PrivateFiles::restrictFile(partial); // a copy of the shop is as private as the shop
        // The newer copy of the same second replaces the older; a file held for a moment by
        // another program is tried again.
        std::error_code renamed;
        Retry::untilDone([&] {
            std::filesystem::rename(fsPath(partial), fsPath(target), renamed);
            return renamed ? Retry::Outcome::TryAgain : Retry::Outcome::Done;
        });
        if (renamed)
            throw std::runtime_error(
                QCoreApplication::translate("ShopFileBackup", "impossible de nommer la copie %1 : %2")
                    .arg(target, QString::fromStdString(renamed.message()))
                    .toStdString());
    }
    cleanUp.dismiss();
}

QString backupTarget(const Boutique& shop, const LocalDateTime& when) {
    const QString downloads = Paths::downloadsDirectory();
    if (downloads.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate("ShopFileBackup", "dossier des téléchargements introuvable")
                .toStdString());
    return Paths::join(downloads, safeFileNamePart(shop.nom) + QLatin1Char('_') + backupTimeStamp(when) +
                                      QStringLiteral("_backup_articles.db"));
}

QString unusedBackupTarget(const QString& target) {
    QString stem = target;
    stem.chop(3); // ".db"
    return DatabaseFiles::unusedDatabaseName(stem);
}

QCoro::Task<QString> backupShopFile(Boutique shop, LocalDateTime when) {
    const QString source = StockDatabase::shopFilePath(shop.id);
    const QString target = backupTarget(shop, when);
    // The name is chosen on the worker, right before the copy: two backups of shops of the same
    // name in the same second get two files.
    auto work = DatabaseWorker::instance().run([source, target] {
        QString unused = unusedBackupTarget(target);
        copyShopFile(source, unused);
        return unused;
    });
    co_return co_await std::move(work);
}

QCoro::Task<> checkRestoreSource(QString source) {
    auto work = DatabaseWorker::instance().run([source] { checkSource(source); });
    co_await std::move(work);
}

QCoro::Task<RestoreLineCounts> countRestoreLines(QString source, QString shopFile) {
    auto work = DatabaseWorker::instance().run([source, shopFile] {
        RestoreLineCounts counts;
        counts.sourceLines = FileDatabase(source).lineCount();
        if (!shopFile.isEmpty() && QFileInfo(shopFile).size() > 0) {
            try {
                counts.shopLines = FileDatabase(shopFile).lineCount();
            } catch (const std::exception&) {
                // A shop file that cannot be read is replaced all the same: its count goes unsaid.
            }
        }
        return counts;
    });
    co_return co_await std::move(work);
}

QCoro::Task<RestoreResult> restoreShopFile(Boutique shop, QString source, LocalDateTime when) {
    const QString target = StockDatabase::shopFilePath(shop.id);
    const QString asideStem =
        Paths::join(Paths::supportDirectory(), shop.id + QStringLiteral("_backup_") + backupTimeStamp(when));
    const QString temporary =
        target + QString::fromLatin1(kRestoringInfix) + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Check the source and copy it beside the target before the shop's file is touched. The copy
    // is put in the program's journal mode, so that it is one file, whole.
    auto work2 = DatabaseWorker::instance().run([source, temporary] {
        auto cleanUp = qScopeGuard([&] { removeDatabaseQuietly(temporary); });
        checkSource(source);
        FileDatabase database(source);
        copyDatabase(database.db, temporary);
        useRollbackJournal(temporary);
        PrivateFiles::restrictFile(temporary); // the restored shop is as private as the shop
        cleanUp.dismiss();
    });
    co_await std::move(work2);

    // Nothing may hold the shop's file while it is replaced.
    auto closing = StockDatabase::instance().closeShopConnections(shop.id);
    co_await std::move(closing);

    auto work3 = DatabaseWorker::instance().run([target, asideStem, temporary] {
        RestoreResult result{target, std::nullopt};
        std::vector<std::pair<QString, QString>> setAside;
        // On failure the former file and its companions go back, and the copy goes.
        auto putBack = qScopeGuard([&] {
            for (auto it = setAside.rbegin(); it != setAside.rend(); ++it)
                Paths::moveWithoutReplacing(it->second, it->first);
            removeDatabaseQuietly(temporary);
        });
        {
            if (QFileInfo::exists(target)) {
                // Another program in the middle of a read or a write: refused, nothing moved.
                checkNobodyElseUses(target);
                // What a write-ahead log or a journal holds goes into the former file first; when
                // that cannot be done, they are moved with it, so the restored file never gets them.
                try {
                    useRollbackJournal(target);
                } catch (const std::exception& error) {
                    logLine(QStringLiteral("⚠️ Ancienne base laissée avec son journal : ") +
                            QString::fromUtf8(error.what()));
                }
                const QString aside = unusedDatabaseName(asideStem);
                setAside = moveDatabase(target, aside);
                result.setAside = aside;
            }
            move(temporary, target);
        }
        putBack.dismiss();
        return result;
    });
    co_return co_await std::move(work3);
}

QStringList removeUnfinishedCopies() {
    const QString support = Paths::supportDirectory();
    std::vector<std::pair<QString, QStringList>> places{
        {support,
         {QStringLiteral("*.db") + QString::fromLatin1(kPartialSuffix),
          QStringLiteral("*.db") + QString::fromLatin1(kRestoringInfix) + QLatin1Char('*')}},
        {automaticBackupFolder(), {QStringLiteral("*.db") + QString::fromLatin1(kPartialSuffix)}},
    };
    if (const QString downloads = Paths::downloadsDirectory(); !downloads.isEmpty())
        places.push_back(
            {downloads, {QStringLiteral("*_backup_articles*.db") + QString::fromLatin1(kPartialSuffix)}});
    QStringList removed;
    for (const auto& [folder, patterns] : places) {
        QStringList withCompanions = patterns;
        for (const QString& pattern : patterns)
            for (const QString& suffix : companionSuffixes())
                withCompanions << pattern + suffix;
        for (const QString& name : QDir(folder).entryList(withCompanions, QDir::Files | QDir::Hidden)) {
            const QString path = Paths::join(folder, name);
            if (QFile::remove(path)) {
                removed << path;
                logLine(QStringLiteral("🧹 Copie inachevée supprimée : ") + Paths::shown(path));
            }
        }
    }
    return removed;
}
