/*
 * Picks the kind of store from whether a server is given; the lookup by record ends in the same
 * choice.
 */
#include "store/OpenShopStore.h"

#include "core/AppState.h"
#include "store/FileShopStore.h"
#include "store/ServerShopStore.h"

std::shared_ptr<ShopStore> openShopStore(const QString& shopId, const std::optional<QString>& server) {
    if (server)
        return std::make_shared<ServerShopStore>(shopId, *server);
    return std::make_shared<FileShopStore>(shopId);
}

std::shared_ptr<ShopStore> openShopStoreOfRecord(const QString& shopId) {
    // Stays empty, which gives the file store, when no entreprise is loaded or no shop has this
    // id.
    std::optional<QString> server;
    if (const EntreprisePtr entreprise = AppState::instance().entreprise.value())
        for (const Boutique& shop : entreprise->boutiques)
            if (shop.id == shopId)
                server = shop.serveur;
    return openShopStore(shopId, server);
}
