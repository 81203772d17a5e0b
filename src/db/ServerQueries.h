#pragma once

#include "db/ArticleQueries.h"
#include "db/ServerConnection.h"

// The lists and writes of a server shop: the same rows, sums, critical rule and order as a shop's
// file gives (see ArticleQueries), from the one table that holds every shop's lines. Server
// worker thread only.

// Creates the tables on an empty database and upgrades an older one; refuses a newer one.
void prepareServerDatabase(ServerConnection& connection);

// A list's statement for shop `params.shopId`, every value bound. Lists group by label only.
BuiltStatement buildServerFetchStatement(const FetchParams& params);
FetchedLines readServerLines(ServerConnection& connection, const BuiltStatement& statement);

// The write and, in the same transaction, what it changed in each of `lists`; the write is
// announced on ServerSchema::kChannel once committed. An insert whose client key is already
// stored writes nothing and gives the stored line.
WriteOutcome writeServerLine(ServerConnection& connection, const QString& shopId, const LineWrite& write,
                             const std::vector<FetchParams>& lists);
