#pragma once

#include "store/ShopStore.h"

#include <QString>

#include <memory>
#include <optional>

// The store of a shop kept in its own file, or on `server` (a libpq connection string).
std::shared_ptr<ShopStore> openShopStore(const QString& shopId, const std::optional<QString>& server);
// The store where the shop's record says its lines are.
std::shared_ptr<ShopStore> openShopStoreOfRecord(const QString& shopId);
