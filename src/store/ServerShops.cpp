#include "store/ServerShops.h"

#include "core/LogLine.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerQueries.h"
#include "store/ShopOperations.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace {
QString text(const char* source) {
    return QCoreApplication::translate("ServerShops", source);
}

// The servers of `shops`, each once, in the order the shops name them.
std::vector<QString> serversOf(const std::vector<Boutique>& shops) {
    std::vector<QString> servers;
    for (const Boutique& shop : shops)
        if (shop.serveur && std::find(servers.begin(), servers.end(), *shop.serveur) == servers.end())
            servers.push_back(*shop.serveur);
    return servers;
}

// The shops one server holds, read on its usual connection; nothing when it does not answer (the
// home screen and the company view work on without it).
QCoro::Task<std::optional<std::vector<ServerDirectory::Shop>>> shopsOfServer(QString server,
                                                                             std::vector<Boutique> unnamed) {
    auto reading = ServerWorker::instance().run([server, unnamed = std::move(unnamed)] {
        std::optional<std::vector<ServerDirectory::Shop>> found;
        try {
            found = withServerConnection(server, [&](const std::shared_ptr<ServerConnection>& connection) {
                std::vector<ServerDirectory::Shop> shops = ServerDirectory::names(*connection);
                // Lines older than the server's list: named there as this till names them.
                for (ServerDirectory::Shop& shop : shops) {
                    if (!shop.nom.isEmpty())
                        continue;
                    for (const Boutique& ours : unnamed) {
                        if (ours.id != shop.id)
                            continue;
                        try {
                            ServerDirectory::record(*connection, ours.id, ours.nom, ours.ville);
                            shop.nom = ours.nom;
                            shop.ville = ours.ville;
                        } catch (const ServerError& refused) {
                            logLine(QStringLiteral("⚠️ Boutique non nommée sur le serveur : %1 — %2")
                                        .arg(ours.nom, QString::fromUtf8(refused.what())));
                        }
                    }
                }
                return shops;
            });
        } catch (const std::exception& failure) {
            logLine(QStringLiteral("⚠️ Liste des boutiques du serveur illisible : ") +
                    QString::fromUtf8(failure.what()));
        }
        return found;
    });
    co_return co_await std::move(reading);
}
} // namespace

QCoro::Task<std::vector<ServerDirectory::Shop>> readServerShops(QString server, QString password) {
    auto reading = ServerWorker::instance().run([server, password] {
        ServerConnection connection(server, password);
        try {
            if (connection.query("SELECT to_regclass('boutiquier_lignes') IS NULL").text(0, 0) == "t")
                throw ServerError(
                    text(QT_TRANSLATE_NOOP("ServerShops",
                                           "ce serveur ne tient aucune boutique de Boutiquier : vérifiez le "
                                           "nom de la base (dbname), ou demandez à son administrateur de "
                                           "lancer « boutiquier --preparer-serveur »"))
                        .toStdString(),
                    "42P01");
            prepareServerDatabase(connection); // the tables brought up to date, as on first use
            return ServerDirectory::shops(connection);
        } catch (const ServerError& failure) {
            if (failure.sqlState() != "42501")
                throw;
            throw ServerError(text(QT_TRANSLATE_NOOP("ServerShops",
                                                     "ce compte n’a pas le droit de lire les boutiques de ce "
                                                     "serveur : le propriétaire le fait caisse dans « Postes "
                                                     "et droits » (ou le compte du propriétaire l’ouvre)"))
                                      .toStdString() +
                                  " — " + failure.what(),
                              "42501");
        }
    });
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<Boutique>> serverShopsNotHere(std::vector<Boutique> shops) {
    std::vector<Boutique> missing;
    for (const QString& server : serversOf(shops)) {
        auto reading = shopsOfServer(server, {});
        const std::optional<std::vector<ServerDirectory::Shop>> found = co_await std::move(reading);
        if (!found)
            continue;
        for (const ServerDirectory::Shop& shop : *found) {
            const auto same = [&](const Boutique& b) { return b.id == shop.id; };
            if (shop.removed || std::any_of(shops.begin(), shops.end(), same) ||
                std::any_of(missing.begin(), missing.end(), same))
                continue;
            missing.push_back(Boutique{shop.id, shop.nom.isEmpty() ? shop.id : shop.nom, shop.ville, server});
        }
    }
    co_return missing;
}

QCoro::Task<FollowedNames> followServerNames(std::vector<Boutique> shops) {
    FollowedNames followed;
    std::vector<Boutique> renamed;
    for (const QString& server : serversOf(shops)) {
        std::vector<Boutique> onIt;
        for (const Boutique& shop : shops)
            if (shop.serveur == server)
                onIt.push_back(shop);
        auto reading = shopsOfServer(server, onIt);
        const std::optional<std::vector<ServerDirectory::Shop>> found = co_await std::move(reading);
        if (!found)
            continue;
        std::map<QString, const ServerDirectory::Shop*> byId;
        for (const ServerDirectory::Shop& shop : *found)
            byId[shop.id] = &shop;
        for (Boutique& shop : shops) {
            const auto it = byId.find(shop.id);
            if (shop.serveur != server || it == byId.end())
                continue;
            const ServerDirectory::Shop& held = *it->second;
            if (held.removed)
                followed.removed.insert(shop.id);
            if (!held.nom.isEmpty() && (held.nom != shop.nom || held.ville != shop.ville)) {
                shop.nom = held.nom;
                shop.ville = held.ville;
                renamed.push_back(shop);
            }
        }
    }
    if (!renamed.empty()) {
        auto storing = storeServerNames(renamed);
        co_await std::move(storing);
        followed.renamed = true;
    }
    followed.shops = std::move(shops);
    co_return followed;
}

QString removedShopNote(ServerConnection& connection, const QString& shopId) {
    std::optional<ServerDirectory::Shop> shop;
    try {
        shop = ServerDirectory::nameOf(connection, shopId);
    } catch (const ServerError&) {
        // A server without the list of shops (an older step), or whose list this account may not
        // read, removes none that it could say: the shop's lines go on as before.
        if (!connection.isUsable())
            throw;
        return {};
    }
    if (!shop || !shop->removed)
        return {};
    return text(QT_TRANSLATE_NOOP("ServerShops",
                                  "La boutique « %1 » a été supprimée du serveur : il n’en accepte plus de "
                                  "nouvelles lignes, et celles que ce poste n’avait pas encore envoyées "
                                  "attendent dans « À vérifier »."))
        .arg(shop->nom.isEmpty() ? shopId : shop->nom);
}
