#include "db/StockStore.h"

#include "db/ArticleSchema.h"
#include "db/ServerQueries.h"

#include <sqlite3.h>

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

std::vector<QString> SqliteStore::labels() {
    // Through the label index alone.
    sqlite3_stmt* statement =
        m_connection->prepare(std::string("SELECT DISTINCT libelle FROM ") + ArticleSchema::kTable);
    std::vector<QString> labels;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        if (sqlite3_column_type(statement, 0) == SQLITE_TEXT)
            labels.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  sqlite3_column_bytes(statement, 0)));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        m_connection->fail("labels");
    return labels;
}

std::vector<QString> ServerStore::labels() {
    const ServerResult rows =
        m_connection->query("SELECT DISTINCT libelle FROM boutiquier_lignes WHERE boutique = $1", {m_shopId});
    std::vector<QString> labels;
    labels.reserve(static_cast<std::size_t>(rows.rows()));
    for (int row = 0; row < rows.rows(); ++row) {
        const std::string_view label = rows.text(row, 0);
        labels.push_back(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    }
    return labels;
}

std::vector<ListChange> SqliteStore::readChange(const StoreChange& change,
                                                const std::vector<FetchParams>& lists) {
    return inTransaction(*m_connection, "BEGIN", [&] {
        return listChanges(lists, change.id, change.labels,
                           [&](const FetchParams& params) { return fetch(params); });
    });
}

std::vector<ListChange> ServerStore::readChange(const StoreChange& change,
                                                const std::vector<FetchParams>& lists) {
    StoreChange mine = change;
    mine.shopId = m_shopId;
    return readServerChange(*m_connection, mine, lists);
}

std::optional<std::int64_t> SqliteStore::changeCounter() {
    // Asked without waiting: none while another program holds the file locked.
    sqlite3_busy_timeout(m_connection->handle(), 0);
    sqlite3_stmt* statement = m_connection->prepare("PRAGMA data_version");
    std::optional<std::int64_t> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    sqlite3_busy_timeout(m_connection->handle(), kBusyTimeoutMs);
    return value;
}
