#pragma once

#include "db/ShopHistory.h"

class ServerConnection;

// The history of a server shop's lines (see ShopHistory), kept by the server itself: triggers of
// the lines' table note every change and deletion, whoever makes it (a till, psql, a script), with
// the line as it was, the moment, the till (the client's application name, "Boutiquier: <till>",
// see ServerConnection::kApplicationPrefix;
// "autre programme" for another client) and the server account; each row chained to the previous
// row of the same line by a hash the server computes (SHA-256), so that a row changed or removed
// afterwards breaks that line's chain from there (a chain per line, so that writers of different
// lines never wait for each other). Server worker only.
namespace ServerHistory {
// How the save key of a deleted line written again begins: the server notes it "rétablissement".
inline constexpr const char* kRestoredKeyPrefix = "retablissement:";

// Makes the table, its functions and triggers when missing or not ours (in the caller's
// transaction, the schema's preparation).
void ensure(ServerConnection& connection);
// The rows of shop `shopId` that `query` asks for, newest first, and whether the shop's chain holds.
ShopHistory::Read read(ServerConnection& connection, const QString& shopId, const ShopHistory::Query& query);
} // namespace ServerHistory
