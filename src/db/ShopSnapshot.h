#pragma once

#include "db/Connection.h"
#include "db/ServerConnection.h"
#include "model/Article.h"

#include <QString>

#include <cstdint>
#include <vector>

// Every line of one shop, and the last id it has given (ids are never given twice, even after a
// deletion): what moves when a shop goes from its file to a server, or back.
struct ShopSnapshot {
    std::vector<Article> lines; // by id
    std::int64_t lastId = 0;
};

// Each runs on the thread that owns its connection, in one transaction; a copy is read back and
// compared line by line before it is committed, and nothing is written when anything differs.
ShopSnapshot readFileLines(Connection& connection);
ShopSnapshot readServerShopLines(ServerConnection& connection, const QString& shopId);
// Refused when the file already holds lines.
void writeFileLines(Connection& connection, const ShopSnapshot& shop);
// Refused when the server already holds lines of that shop, unless `replacing`: they are then
// deleted in the same transaction (a restore; ids given before stay given).
void writeServerShopLines(ServerConnection& connection, const QString& shopId, const ShopSnapshot& shop,
                          bool replacing = false);
