#include "db/StockStore.h"

#include "db/ServerQueries.h"

FetchedLines SqliteStore::fetch(const FetchParams& params, const ReadOptions& options) {
    return readArticles(*m_connection, buildFetchStatement(params), options);
}

WriteOutcome SqliteStore::write(const LineWrite& write, const std::vector<FetchParams>& lists) {
    return writeLine(*m_connection, write, lists);
}

FetchedLines ServerStore::fetch(const FetchParams& params, const ReadOptions& options) {
    FetchParams mine = params;
    mine.shopId = m_shopId;
    return readServerLines(*m_connection, buildServerFetchStatement(mine), options);
}

WriteOutcome ServerStore::write(const LineWrite& write, const std::vector<FetchParams>& lists) {
    return writeServerLine(*m_connection, m_shopId, write, lists);
}
