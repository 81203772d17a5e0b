#include "db/StockStore.h"

#include "db/ServerQueries.h"

FetchedLines SqliteStore::fetch(const FetchParams& params) {
    return readArticles(*m_connection, buildFetchStatement(params));
}

WriteOutcome SqliteStore::write(const LineWrite& write, const std::vector<FetchParams>& lists) {
    return writeLine(*m_connection, write, lists);
}

FetchedLines ServerStore::fetch(const FetchParams& params) {
    FetchParams mine = params;
    mine.shopId = m_shopId;
    return readServerLines(*m_connection, buildServerFetchStatement(mine));
}

WriteOutcome ServerStore::write(const LineWrite& write, const std::vector<FetchParams>& lists) {
    return writeServerLine(*m_connection, m_shopId, write, lists);
}
