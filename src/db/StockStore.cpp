#include "db/StockStore.h"

#include "db/ArticleSchema.h"
#include "db/LabelSums.h"
#include "db/ServerQueries.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>

FetchedLines SqliteStore::fetch(const FetchParams& params, const ReadOptions& options) {
    if (params.aggregate) {
        const BuiltStatement statement = buildFetchStatement(params);
        if (std::string_view(statement.rowsOf) != LabelSums::kTable || !m_connection->labelSumsDeferred)
            return readArticles(*m_connection, statement, options);
        // The sums of a file another program made are built now: meanwhile the list shows the
        // labels of the newest lines, said to be counted, then every row once they are.
        ReadOptions rest = options;
        if (options.firstRows) {
            BuiltStatement preview;
            preview.sql = LabelSums::previewStatement(std::max<std::size_t>(options.firstRowCount, 1));
            FetchedLines first = readArticles(*m_connection, preview);
            first.counting = true;
            options.firstRows(std::move(first));
            rest.firstRows = {};
        }
        LabelSums::complete(*m_connection);
        return readArticles(*m_connection, statement, rest);
    }
    // A plain list says which of its lines are a transfer's, its first rows included.
    std::vector<TransferMark> marks = readTransferMarks(*m_connection);
    ReadOptions withMarks = options;
    if (options.firstRows)
        withMarks.firstRows = [&](FetchedLines first) {
            first.transfers = marks;
            options.firstRows(std::move(first));
        };
    FetchedLines fetched = readArticles(*m_connection, buildFetchStatement(params), withMarks);
    fetched.transfers = std::move(marks);
    return fetched;
}

WriteOutcome SqliteStore::write(const LineWrite& write, const std::vector<FetchParams>& lists) {
    LabelSums::complete(*m_connection);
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

namespace {
// A sale or a purchase without an id, as an import brings them by the thousand: no rule of the
// form holds for these kinds (the inventory label check is for inventory lines), so the row is
// written as writeLineInTransaction writes it, through one prepared statement, nothing read back.
bool isPlainInsert(const LineWrite& write) {
    return write.kind == LineWrite::Insert && !write.line.id &&
           (write.line.type == SaleLine || write.line.type == PurchaseLine);
}

void insertPlainLine(Connection& connection, const Article& line) {
    static const std::string sql = [] {
        std::string columns, marks;
        for (std::size_t column = ArticleSchema::Libelle; column < kArticleColumnNames.size(); ++column) {
            columns += (columns.empty() ? "" : ", ") + std::string(kArticleColumnNames[column]);
            marks += marks.empty() ? "?" : ", ?";
        }
        return std::string("INSERT INTO ") + ArticleSchema::kTable + " (" + columns + ") VALUES (" + marks +
               ")";
    }();
    static_assert(kArticleColumnNames.size() == 7);
    connection.execute(sql, {line.libelle, line.quantite, line.prix, line.date.toIsoText(), line.type,
                             line.quantite_minimale});
}
} // namespace

std::size_t SqliteStore::insertAll(const std::vector<LineWrite>& inserts, InsertProgress* progress) {
    LabelSums::complete(*m_connection);
    // The pages the inserts change stay in memory until the commit (SQLite's usual 2 MB would
    // write them out and read them back again and again), then the usual size again.
    sqlite3_stmt* asking = m_connection->prepare("PRAGMA cache_size");
    const std::string usualCache =
        std::to_string(sqlite3_step(asking) == SQLITE_ROW ? sqlite3_column_int64(asking, 0) : -2000);
    sqlite3_reset(asking);
    m_connection->execute("PRAGMA cache_size = -262144");
    struct UsualCache {
        Connection& connection;
        const std::string& size;
        ~UsualCache() {
            try {
                connection.execute("PRAGMA cache_size = " + size);
            } catch (const std::exception&) {
                // Only memory: the larger cache stays until the connection closes.
            }
        }
    } usual{*m_connection, usualCache};
    // The lines the shop holds, as counted when it was opened and by these calls since.
    const std::size_t held = m_connection->rowCountHint({}, ArticleSchema::kTable);
    // Many lines against those the shop holds: the label sums are made again once, from every
    // line, instead of once per line by the file's triggers. A few into a large shop: the triggers
    // count them into the labels they touch, without reading the others.
    const bool bulk = inserts.size() >= kBulkInserts && inserts.size() * kBulkShare >= held;
    try {
        const std::size_t written = inTransaction(*m_connection, "BEGIN IMMEDIATE", [&] {
            if (bulk)
                LabelSums::setAsideForBulkWrite(*m_connection);
            for (std::size_t done = 0; done < inserts.size(); ++done) {
                reachedIn(progress, done, inserts.size());
                if (isPlainInsert(inserts[done]))
                    insertPlainLine(*m_connection, inserts[done].line);
                else
                    writeLineInTransaction(*m_connection, inserts[done], {});
            }
            reachedIn(progress, inserts.size(), inserts.size());
            if (bulk)
                LabelSums::ensure(*m_connection);
            return inserts.size();
        });
        if (!bulk)
            m_connection->setTableRowCount(ArticleSchema::kTable, held + written);
        return written;
    } catch (...) {
        m_connection->inventoryIdentitiesVersion.reset(); // whatever was made of them is rolled back
        throw;
    }
}

std::size_t ServerStore::insertAll(const std::vector<LineWrite>& inserts, InsertProgress* progress) {
    return inTransaction(*m_connection, [&] {
        for (std::size_t done = 0; done < inserts.size(); ++done) {
            reachedIn(progress, done, inserts.size());
            writeServerLineInTransaction(*m_connection, m_shopId, inserts[done], {});
        }
        reachedIn(progress, inserts.size(), inserts.size());
        return inserts.size();
    });
}

ShopHistory::Read SqliteStore::history(const ShopHistory::Query& query) {
    return ShopHistory::read(*m_connection, query);
}

std::vector<QString> SqliteStore::labels() {
    LabelSums::complete(*m_connection);
    // Through the label index alone.
    return textColumn(*m_connection, std::string("SELECT DISTINCT libelle FROM ") + ArticleSchema::kTable);
}

std::vector<QString> ServerStore::labels() {
    return m_connection
        ->query("SELECT DISTINCT libelle FROM boutiquier_lignes WHERE boutique = $1", {m_shopId})
        .texts(0);
}

std::vector<ListChange> SqliteStore::readChange(const StoreChange& change,
                                                const std::vector<FetchParams>& lists) {
    LabelSums::complete(*m_connection);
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
    // Asked without waiting: none while another program holds the file locked. Prepared first: a
    // connection closed meanwhile (the file being replaced) fails here instead of being used.
    sqlite3_stmt* statement = m_connection->prepare("PRAGMA data_version");
    sqlite3_busy_timeout(m_connection->handle(), 0);
    std::optional<std::int64_t> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    sqlite3_busy_timeout(m_connection->handle(), kBusyTimeoutMs);
    return value;
}
