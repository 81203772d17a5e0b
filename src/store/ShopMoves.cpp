#include "store/ShopMoves.h"

#include "core/LogLine.h"
#include "db/DatabaseFiles.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ShopFileBackup.h"
#include "db/ShopTransfer.h"
#include "db/StockDatabase.h"
#include "store/ShopOperations.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <stdexcept>

QCoro::Task<Boutique> moveShopToServer(Boutique shop, QString server) {
    if (shop.isOnServer())
        throw std::runtime_error("la boutique est déjà sur un serveur");
    ConnectionPtr connection = co_await StockDatabase::instance().database(shop.id);
    auto reading = DatabaseWorker::instance().run([connection] { return readFileLines(*connection); });
    ShopLines lines = co_await std::move(reading);
    const std::size_t count = lines.lines.size();
    auto writing = ServerWorker::instance().run([server, id = shop.id, lines = std::move(lines)] {
        writeServerShopLines(*serverConnection(server), id, lines);
    });
    co_await std::move(writing);
    shop.serveur = server;
    co_await updateBoutique(shop);
    logLine(QStringLiteral("✅ Boutique déplacée vers le serveur : %1 (%2 lignes)").arg(shop.nom).arg(count));
    co_return shop;
}

QCoro::Task<Boutique> bringShopHome(Boutique shop) {
    if (!shop.isOnServer())
        throw std::runtime_error("la boutique est déjà sur ce poste");
    auto reading = ServerWorker::instance().run([server = *shop.serveur, id = shop.id] {
        return readServerShopLines(*serverConnection(server), id);
    });
    ShopLines lines = co_await std::move(reading);
    const std::size_t count = lines.lines.size();
    // A file the shop had before its move stays, set aside under a name never used.
    const QString path = StockDatabase::shopFilePath(shop.id);
    co_await StockDatabase::instance().closeShopConnections(shop.id);
    auto settingAside = DatabaseWorker::instance().run([path, id = shop.id]() -> QString {
        if (!QFileInfo::exists(path))
            return {};
        const QString aside = DatabaseFiles::unusedDatabaseName(
            QFileInfo(path).absolutePath() + QLatin1Char('/') + id + QStringLiteral("_avant_rapatriement"));
        DatabaseFiles::moveDatabase(path, aside);
        return aside;
    });
    const QString aside = co_await std::move(settingAside);
    ConnectionPtr connection = co_await StockDatabase::instance().database(shop.id);
    auto writing = DatabaseWorker::instance().run(
        [connection, lines = std::move(lines)] { writeFileLines(*connection, lines); });
    co_await std::move(writing);
    shop.serveur.reset();
    co_await updateBoutique(shop);
    logLine(QStringLiteral("✅ Boutique rapatriée sur ce poste : %1 (%2 lignes)").arg(shop.nom).arg(count) +
            (aside.isEmpty() ? QString() : QStringLiteral(", ancien fichier : ") + aside));
    co_return shop;
}

QCoro::Task<QString> backupServerShop(Boutique shop, LocalDateTime when) {
    if (!shop.isOnServer())
        throw std::runtime_error("la boutique n’est pas sur un serveur");
    const QString target = backupTarget(shop, when);
    auto reading = ServerWorker::instance().run([server = *shop.serveur, id = shop.id] {
        return readServerShopLines(*serverConnection(server), id);
    });
    ShopLines lines = co_await std::move(reading);
    auto writing = DatabaseWorker::instance().run([target, lines = std::move(lines)] {
        // Written beside the target, then put in its place: nothing of a failed copy stays.
        const QString temporary =
            target + QStringLiteral(".partielle-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto cleanUp = qScopeGuard([&] {
            ConnectionFactory::instance().close(temporary);
            DatabaseFiles::removeDatabaseQuietly(temporary);
        });
        writeFileLines(*ConnectionFactory::instance().open(temporary), lines);
        ConnectionFactory::instance().close(temporary);
        DatabaseFiles::useRollbackJournal(temporary);
        DatabaseFiles::removeDatabaseQuietly(target); // a newer copy of the same name replaces the older
        DatabaseFiles::move(temporary, target);
        cleanUp.dismiss();
    });
    co_await std::move(writing);
    co_return target;
}
