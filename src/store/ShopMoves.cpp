#include "store/ShopMoves.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "db/BackupNames.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseFiles.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerDirectory.h"
#include "db/ShopFileBackup.h"
#include "db/ShopJournal.h"
#include "db/ShopSnapshot.h"
#include "db/StockDatabase.h"
#include "store/ShopOperations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

QCoro::Task<Boutique> moveShopToServer(Boutique shop, QString server) {
    if (shop.isOnServer())
        throw std::runtime_error(
            QCoreApplication::translate("ShopMoves", "la boutique est déjà sur un serveur").toStdString());
    auto connecting = StockDatabase::instance().database(shop.id);
    ConnectionPtr connection = co_await std::move(connecting);
    auto reading = DatabaseWorker::instance().run([connection] { return readFileLines(*connection); });
    ShopSnapshot lines = co_await std::move(reading);
    const std::size_t count = lines.lines.size();
    auto writing = ServerWorker::instance().run(
        [server, id = shop.id, nom = shop.nom, ville = shop.ville, lines = std::move(lines)] {
            // Named on the server first: the other tills find it there to join it.
            ServerDirectory::record(*serverConnection(server), id, nom, ville);
            writeServerShopLines(*serverConnection(server), id, lines);
        });
    co_await std::move(writing);
    shop.serveur = server;
    auto updating = updateBoutique(shop);
    co_await std::move(updating);
    logLine(QStringLiteral("✅ Boutique déplacée vers le serveur : %1 (%2 lignes)").arg(shop.nom).arg(count));
    co_return shop;
}

namespace {
// Refuses to move or restore a server shop while this till's journal holds writes the server has
// not confirmed: they would be sent over what the move or the restore left.
QCoro::Task<> refuseWhileWritesWait(QString shopId) {
    auto counting = DatabaseWorker::instance().run([shopId]() -> std::int64_t {
        // A till with no journal file has nothing waiting, so the answer is 0 without opening one.
        if (!QFileInfo::exists(ShopJournal::filePath(shopId)))
            return 0;
        return ShopJournal::pendingCount(*ShopJournal::open(ShopJournal::filePath(shopId)));
    });
    const std::int64_t waiting = co_await std::move(counting);
    if (waiting > 0)
        throw std::runtime_error(
            QCoreApplication::translate("ShopMoves", "%1 opération(s) de ce poste attendent encore le "
                                                     "serveur : réessayez une fois qu’elles y sont")
                .arg(waiting)
                .toStdString());
}
} // namespace

QCoro::Task<Boutique> bringShopHome(Boutique shop) {
    if (!shop.isOnServer())
        throw std::runtime_error(
            QCoreApplication::translate("ShopMoves", "la boutique est déjà sur ce poste").toStdString());
    // Asked before the server is read: a snapshot taken while writes wait would lack them.
    auto checking = refuseWhileWritesWait(shop.id);
    co_await std::move(checking);
    auto reading = ServerWorker::instance().run([server = *shop.serveur, id = shop.id] {
        return readServerShopLines(*serverConnection(server), id);
    });
    ShopSnapshot lines = co_await std::move(reading);
    const std::size_t count = lines.lines.size();
    // A file the shop had before its move stays, set aside under a name never used.
    const QString path = StockDatabase::shopFilePath(shop.id);
    // The file is renamed next, and a connection left open would go on working on it under its new
    // name.
    auto closing = StockDatabase::instance().closeShopConnections(shop.id);
    co_await std::move(closing);
    // Gives an empty name when there was no file to set aside, and the log line then leaves the
    // former file out.
    auto settingAside = DatabaseWorker::instance().run([path, id = shop.id]() -> QString {
        if (!QFileInfo::exists(path))
            return {};
        QString aside = DatabaseFiles::unusedDatabaseName(QFileInfo(path).absolutePath() + QLatin1Char('/') +
                                                          id + QStringLiteral("_avant_rapatriement"));
        DatabaseFiles::moveDatabase(path, aside);
        return aside;
    });
    const QString aside = co_await std::move(settingAside);
    // Asked for after the former file was set aside, so the lines go into the file now at the
    // shop's path and not into the old one.
    auto connecting = StockDatabase::instance().database(shop.id);
    ConnectionPtr connection = co_await std::move(connecting);
    auto writing = DatabaseWorker::instance().run(
        [connection, lines = std::move(lines)] { writeFileLines(*connection, lines); });
    co_await std::move(writing);
    // Without `serveur` the record describes a shop kept on this till, so it is cleared once the
    // file holds the lines.
    shop.serveur.reset();
    auto updating = updateBoutique(shop);
    co_await std::move(updating);
    logLine(QStringLiteral("✅ Boutique rapatriée sur ce poste : %1 (%2 lignes)").arg(shop.nom).arg(count) +
            (aside.isEmpty() ? QString() : QStringLiteral(", ancien fichier : ") + aside));
    co_return shop;
}

namespace {
// Writes `lines` as a shop file at `target`: beside it first, then put in its place whole.
void writeShopFile(const QString& target, const ShopSnapshot& lines) {
    // A random suffix on the target's own name keeps two writes of one target apart, and puts the
    // unfinished file in the target's folder, where the last step is a plain rename.
    const QString temporary =
        target + QStringLiteral(".partielle-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Covers a failure of any step below: the connection is closed first, then the partial file
    // removed.
    auto cleanUp = qScopeGuard([&] {
        ConnectionFactory::instance().close(temporary);
        DatabaseFiles::removeDatabaseQuietly(temporary);
    });
    writeFileLines(*ConnectionFactory::instance().open(temporary), lines);
    // The closing comes before the change of journal mode and the move, which need the file to
    // themselves. In rollback mode a SQLite file needs no write-ahead log beside it, so it can be
    // moved alone.
    ConnectionFactory::instance().close(temporary);
    DatabaseFiles::useRollbackJournal(temporary);
    DatabaseFiles::removeDatabaseQuietly(target); // a newer copy of the same name replaces the older
    DatabaseFiles::move(temporary, target);
    // The temporary name holds nothing any more once the move has succeeded.
    cleanUp.dismiss();
}

// Shared by backup and restore. The check comes first because `*shop.serveur` may be read only
// when it holds a value.
QCoro::Task<ShopSnapshot> readServerShop(Boutique shop) {
    if (!shop.isOnServer())
        throw std::runtime_error(
            QCoreApplication::translate("ShopMoves", "la boutique n’est pas sur un serveur").toStdString());
    auto reading = ServerWorker::instance().run([server = *shop.serveur, id = shop.id] {
        return readServerShopLines(*serverConnection(server), id);
    });
    co_return co_await std::move(reading);
}
} // namespace

QCoro::Task<QString> backupServerShop(Boutique shop, LocalDateTime when) {
    const QString target = backupTarget(shop, when);
    auto reading = readServerShop(shop);
    ShopSnapshot lines = co_await std::move(reading);
    auto writing = DatabaseWorker::instance().run([target, lines = std::move(lines)] {
        // The free name is looked for on the worker, just before writing, as reading the server
        // may have taken a while. The path given back is the one written, which can differ from
        // `target`.
        QString unused = unusedBackupTarget(target);
        writeShopFile(unused, lines);
        return unused;
    });
    co_return co_await std::move(writing);
}

// The order keeps the server's lines whole until the end: refusal, check of the source, reading of
// the source, backup of the current lines, then replacement. An exception in an earlier step
// leaves the server as it was.
QCoro::Task<QString> restoreServerShop(Boutique shop, QString source, LocalDateTime when) {
    auto waiting = refuseWhileWritesWait(shop.id);
    co_await std::move(waiting);
    auto checking = checkRestoreSource(source);
    co_await std::move(checking);
    // The chosen file is read through a copy: it is never opened for writing.
    auto copying = DatabaseWorker::instance().run([source] {
        const QString copy =
            Paths::join(Paths::supportDirectory(), QStringLiteral("restauration-") +
                                                       QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                       QStringLiteral(".db"));
        // This guard is not dismissed: the copy is needed for one read and goes on success as well
        // as on failure, after the returned snapshot has been built.
        auto cleanUp = qScopeGuard([&] {
            ConnectionFactory::instance().close(copy);
            DatabaseFiles::removeDatabaseQuietly(copy);
        });
        {
            // The inner block releases the source before the copy is opened and read.
            DatabaseFiles::FileDatabase database(source);
            DatabaseFiles::copyDatabase(database.db, copy);
        }
        return readFileLines(*ConnectionFactory::instance().open(copy));
    });
    const ShopSnapshot restored = co_await std::move(copying);
    // What the server held is kept first, as a local restore sets the former file aside.
    auto current = readServerShop(shop);
    // Read after the chosen file proved readable, so a bad source costs no backup. It also refuses
    // a shop that is not on a server, which the `*shop.serveur` below relies on.
    const ShopSnapshot former = co_await std::move(current);
    const QString aside = DatabaseFiles::unusedDatabaseName(
        Paths::join(Paths::supportDirectory(), shop.id + QStringLiteral("_backup_") + backupTimeStamp(when)));
    auto keeping = DatabaseWorker::instance().run([aside, former] { writeShopFile(aside, former); });
    co_await std::move(keeping);
    ShopSnapshot replacement = restored;
    // With 40 in the restored file and 55 on the server, 55 is kept, so ids 41 to 55 are not
    // handed out a second time.
    replacement.lastId = std::max(restored.lastId, former.lastId); // ids given stay given
    // The last argument sets this call apart from the one in moveShopToServer, which expects no
    // lines of the shop on the server; here they are there and get replaced.
    auto replacing = ServerWorker::instance().run([server = *shop.serveur, id = shop.id, replacement] {
        writeServerShopLines(*serverConnection(server), id, replacement, true);
    });
    co_await std::move(replacing);
    logLine(QStringLiteral("✅ Lignes du serveur restaurées pour %1 (%2 lignes), anciennes lignes : %3")
                .arg(shop.nom)
                .arg(restored.lines.size())
                .arg(Paths::shown(aside)));
    co_return aside;
}
