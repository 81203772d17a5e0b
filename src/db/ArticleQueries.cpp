#include "db/ArticleQueries.h"
#include "db/ShopHistory.h"

#include "db/ArticleSchema.h"
#include "db/LabelPool.h"
#include "db/LabelSums.h"
#include "db/ListDescription.h"
#include "model/LabelFolding.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {
const char* const kTable = ArticleSchema::kTable;

SqlValue toSqlValue(const QVariant& value) {
    if (value.isNull())
        return std::monostate{};
    switch (value.typeId()) {
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    default:
        return static_cast<std::int64_t>(value.toLongLong());
    }
}

// Why a row cannot be read; empty while it can.
std::string columnTypeProblem(const char* column, int actual, const char* expected) {
    static const char* const names[] = {"?", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
    return std::string("type error: column \"") + column + "\" holds " + names[actual] + ", expected " +
           expected;
}
} // namespace

BuiltStatement buildFetchStatement(const FetchParams& params) {
    const ListDescription list = ListDescription::of(params);
    BuiltStatement built;
    built.fewRows = list.fewRows;
    std::string& sql = built.sql;
    if (list.perLabel && list.filters.empty()) {
        // Every label: from the sums the file keeps per label.
        sql = LabelSums::perLabelStatement(list.criticalOnly);
        built.rowsOf = LabelSums::kTable;
        return built;
    }
    sql = "SELECT ";
    sql += list.perLabel ? ArticleSchema::kLabelRow + " " : std::string("* ");
    sql += "FROM ";
    sql += kTable;
    // A per-label list of every label of a kind reads the table in row order and sorts it by
    // label, twice as fast as through the label index. Both ways visit a label's rows in id order,
    // so a label read back alone (through the index) gets the same row picked for its price and date.
    if (list.perLabel && !params.label)
        sql += " NOT INDEXED";
    const char* joiner = " WHERE ";
    for (const ListDescription::Filter& filter : list.filters) {
        sql += joiner;
        sql += filter.column;
        sql += " = ?";
        built.values.push_back(filter.value);
        joiner = " AND ";
    }
    if (list.perLabel)
        sql += " GROUP BY libelle";
    if (list.criticalOnly)
        sql += std::string(" HAVING ") + ArticleSchema::kLabelIsCritical;
    sql += " ORDER BY id DESC";
    return built;
}

BuiltStatement buildInsertStatement(const Article& article, const std::string& schema) {
    BuiltStatement built;
    std::string keys, items;
    for (const auto& [key, value] : article.toMap()) {
        if (!keys.empty()) {
            keys += ", ";
            items += ", ";
        }
        keys += key.toStdString();
        if (value.isNull()) {
            items += "NULL";
        } else {
            items += "?";
            built.values.push_back(toSqlValue(value));
        }
    }
    built.sql = std::string("INSERT") + " INTO " + (schema.empty() ? std::string() : schema + ".") + kTable +
                " (" + keys + ") VALUES (" + items + ")";
    return built;
}

BuiltStatement buildUpdateStatement(const Article& article) {
    BuiltStatement built;
    std::string assignments;
    for (const auto& [key, value] : article.toMap()) {
        if (!assignments.empty())
            assignments += ", ";
        assignments += key.toStdString();
        if (value.isNull()) {
            assignments += " = NULL";
        } else {
            assignments += " = ?";
            built.values.push_back(toSqlValue(value));
        }
    }
    built.sql = std::string("UPDATE") + " " + kTable + " SET " + assignments + " WHERE id = ?";
    built.values.emplace_back(article.id ? SqlValue(*article.id) : SqlValue(std::monostate{}));
    return built;
}

BuiltStatement buildDeleteStatement(std::int64_t id) {
    return BuiltStatement{std::string("DELETE FROM ") + kTable + " WHERE id = ?", {SqlValue(id)}};
}

namespace {
// Where a query gives each column of a line, found by name once per query; a column the query does
// not give is -1 (the id and the minimum may be absent, the others must be there).
struct ResultColumns {
    int id = -1, libelle = -1, quantite = -1, prix = -1, date = -1, type = -1, minimum = -1;
    int orderId = -1; // a per-label list's row: the id it is ordered by

    // Resets `statement` and throws RowTypeError when a column a line needs is missing.
    static ResultColumns of(sqlite3_stmt* statement) {
        int positions[ArticleSchema::kColumns.size()];
        std::fill(std::begin(positions), std::end(positions), -1);
        ResultColumns columns;
        for (int i = 0, n = sqlite3_column_count(statement); i < n; ++i) {
            const std::string_view name = sqlite3_column_name(statement, i);
            if (name == std::string_view(ArticleSchema::kOrderIdColumn))
                columns.orderId = i;
            for (size_t c = 0; c < ArticleSchema::kColumns.size(); ++c)
                if (name == ArticleSchema::kColumns[c].name && positions[c] < 0)
                    positions[c] = i;
        }
        for (size_t c : {ArticleSchema::Libelle, ArticleSchema::Quantite, ArticleSchema::Prix,
                         ArticleSchema::Date, ArticleSchema::Type})
            if (positions[c] < 0) {
                sqlite3_reset(statement);
                throw RowTypeError(std::string("column \"") + ArticleSchema::kColumns[c].name +
                                   "\" is missing");
            }
        columns.id = positions[ArticleSchema::Id];
        columns.libelle = positions[ArticleSchema::Libelle];
        columns.quantite = positions[ArticleSchema::Quantite];
        columns.prix = positions[ArticleSchema::Prix];
        columns.date = positions[ArticleSchema::Date];
        columns.type = positions[ArticleSchema::Type];
        columns.minimum = positions[ArticleSchema::QuantiteMinimale];
        return columns;
    }
};
} // namespace

std::vector<TransferMark> readTransferMarks(Connection& connection) {
    std::vector<TransferMark> marks;
    // A constant of the program; every connection's opening makes the table.
    const std::string sql = std::string("SELECT ligne, nom, boutique FROM ") + ArticleSchema::kTransfersTable;
    sqlite3_stmt* statement = connection.prepare(sql);
    const auto text = [&](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    };
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        marks.push_back(TransferMark{sqlite3_column_int64(statement, 0), text(1), text(2)});
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) // locked by another program past the wait: the read fails as a whole
        connection.fail(sql);
    return marks;
}

void writeTransferMark(Connection& connection, const TransferMark& mark, const std::string& schema) {
    connection.execute("INSERT OR REPLACE INTO " + schema + "." + ArticleSchema::kTransfersTable +
                           " (ligne, boutique, nom) VALUES (?, ?, ?)",
                       {mark.line, mark.otherShopId, mark.otherShop});
}

FetchedLines readArticles(Connection& connection, const BuiltStatement& built, const ReadOptions& options) {
    const ReadInterruption::Running running(options.interruption, connection.handle());
    sqlite3_stmt* statement = connection.prepare(built.sql);
    connection.bind(statement, built.values);

    const ResultColumns columns = ResultColumns::of(statement);
    const int idColumn = columns.id, libelleColumn = columns.libelle, quantiteColumn = columns.quantite,
              prixColumn = columns.prix, dateColumn = columns.date, typeColumn = columns.type,
              minimumColumn = columns.minimum, orderIdColumn = columns.orderId;

    // Room for the rows at once: as many as the same query gave last time, or, the first time,
    // the highest row id (never fewer than the rows). Growing a vector of a million lines by
    // doubling would move them all over again.
    FetchedLines fetched;
    std::vector<Article>& articles = fetched.lines;
    if (!built.fewRows)
        articles.reserve(connection.rowCountHint(built.sql, built.rowsOf));
    std::vector<std::int64_t>& orderIds = fetched.orderIds;
    if (orderIdColumn >= 0)
        orderIds.reserve(articles.capacity());
    LabelPool labels;
    // One row that cannot be read (a date in another format, a text quantity) is left out and
    // counted; every other row is still shown.
    auto refuse = [&](std::string problem) {
        articles.pop_back();
        if (orderIdColumn >= 0)
            orderIds.pop_back();
        if (fetched.unreadable++ == 0)
            fetched.firstProblem = std::move(problem);
    };
    // Whether `column` (schema position `position`) holds `kind`; when not, the row is refused.
    auto holds = [&](int column, int kind, size_t position, const char* expected) {
        const int actual = sqlite3_column_type(statement, column);
        if (actual == kind)
            return true;
        refuse(columnTypeProblem(ArticleSchema::kColumns[position].name, actual, expected));
        return false;
    };
    // Id and minimum may be absent or NULL.
    auto optional = [&](int column) {
        return column >= 0 && sqlite3_column_type(statement, column) != SQLITE_NULL;
    };
    auto text = [&](int column) {
        return std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    };
    int rc;
    bool firstRowsGiven = !options.firstRows;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!firstRowsGiven && articles.size() >= options.firstRowCount) {
            firstRowsGiven = true;
            options.firstRows(FetchedLines{articles, {}, orderIds, fetched.unreadable, fetched.firstProblem});
        }
        Article& article = articles.emplace_back();
        if (orderIdColumn >= 0)
            orderIds.push_back(sqlite3_column_int64(statement, orderIdColumn));
        if (optional(idColumn)) {
            if (!holds(idColumn, SQLITE_INTEGER, ArticleSchema::Id, "an integer"))
                continue;
            article.id = sqlite3_column_int64(statement, idColumn);
        }
        if (!holds(libelleColumn, SQLITE_TEXT, ArticleSchema::Libelle, "a text"))
            continue;
        article.libelle = labels.get(text(libelleColumn));
        if (!holds(quantiteColumn, SQLITE_INTEGER, ArticleSchema::Quantite, "an integer"))
            continue;
        article.quantite = sqlite3_column_int64(statement, quantiteColumn);
        if (!holds(prixColumn, SQLITE_FLOAT, ArticleSchema::Prix, "a real number"))
            continue;
        article.prix = sqlite3_column_double(statement, prixColumn);
        if (!holds(dateColumn, SQLITE_TEXT, ArticleSchema::Date, "a text"))
            continue;
        const std::string_view dateText = text(dateColumn);
        const auto date = LocalDateTime::parseIso(dateText);
        if (!date) {
            refuse("invalid date format: \"" + std::string(dateText) + "\"");
            continue;
        }
        article.date = *date;
        if (!holds(typeColumn, SQLITE_INTEGER, ArticleSchema::Type, "an integer"))
            continue;
        article.type = sqlite3_column_int64(statement, typeColumn);
        if (optional(minimumColumn)) {
            if (!holds(minimumColumn, SQLITE_INTEGER, ArticleSchema::QuantiteMinimale, "an integer"))
                continue;
            article.quantite_minimale = sqlite3_column_int64(statement, minimumColumn);
        }
    }
    if (rc != SQLITE_DONE) {
        const std::string message = describeSqliteError(sqlite3_extended_errcode(connection.handle()),
                                                        sqlite3_errmsg(connection.handle()));
        sqlite3_reset(statement);
        if (options.interruption && options.interruption->isInterrupted())
            throw ReadInterrupted();
        throw DatabaseError(message);
    }
    sqlite3_reset(statement);
    if (!built.fewRows)
        connection.setRowCountHint(built.sql, articles.size());
    if (articles.capacity() > articles.size() + articles.size() / 4 + 64) {
        articles.shrink_to_fit();
        orderIds.shrink_to_fit();
    }
    return fetched;
}

std::vector<ListChange> listChanges(const std::vector<FetchParams>& lists, std::int64_t id,
                                    const std::vector<QString>& labels,
                                    const std::function<FetchedLines(FetchParams)>& readBack) {
    std::vector<ListChange> changes;
    for (const FetchParams& list : lists) {
        ListChange& change = changes.emplace_back();
        if (list.aggregate) {
            for (const QString& label : labels) {
                FetchParams one = list;
                one.label = label;
                FetchedLines rows = readBack(one);
                change.labels.push_back(label);
                for (Article& row : rows.lines)
                    change.rows.lines.push_back(std::move(row));
                change.rows.orderIds.insert(change.rows.orderIds.end(), rows.orderIds.begin(),
                                            rows.orderIds.end());
                change.rows.unreadable += rows.unreadable;
            }
        } else {
            FetchParams one = list;
            one.id = id;
            change.ids.push_back(id);
            change.rows = readBack(one);
        }
    }
    return changes;
}

std::vector<QString> formerLabels(const LineWrite& write,
                                  const std::function<FetchedLines(FetchParams)>& readBack) {
    std::vector<QString> labels;
    if (write.kind != LineWrite::Insert) {
        FetchParams former;
        former.id = write.line.id.value_or(0);
        for (Article& line : readBack(former).lines)
            labels.push_back(std::move(line.libelle));
    }
    return labels;
}

void readBackWrite(WriteOutcome& outcome, const LineWrite& write, std::int64_t id,
                   std::vector<QString>& labels, const std::vector<FetchParams>& lists,
                   const std::function<FetchedLines(FetchParams)>& readBack) {
    // The label the request names too: a line changed elsewhere meanwhile still leaves its
    // label's row right.
    auto addLabel = [&](const QString& label) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(label);
    };
    if (write.kind != LineWrite::Delete)
        addLabel(write.line.libelle);
    if (write.kind != LineWrite::Delete && outcome.changedRows > 0) {
        FetchParams written;
        written.id = id;
        FetchedLines stored = readBack(written);
        if (!stored.lines.empty()) {
            outcome.written = std::move(stored.lines.front());
            addLabel(outcome.written->libelle);
        }
    }
    outcome.changes = listChanges(lists, id, labels, readBack);
}

LabelTakenError::LabelTakenError(const QString& existing)
    : std::runtime_error(QCoreApplication::translate("ArticleQueries", "%1 (« %2 »)")
                             .arg(QCoreApplication::translate("ArticleQueries", kText), existing)
                             .toStdString()) {}

void checkInventoryLabel(const LineWrite& write,
                         const std::vector<std::pair<std::int64_t, QString>>& inventory) {
    if (write.kind == LineWrite::Delete || write.line.type != EntryLine)
        return;
    const QString identity = labelIdentity(write.line.libelle);
    for (const auto& [id, label] : inventory)
        if (id != write.line.id && labelIdentity(label) == identity)
            throw LabelTakenError(label);
}

namespace {
// The inventory lines that share `label`'s identity, each with its id (inside the write's
// transaction).
std::vector<std::pair<std::int64_t, QString>> inventoryLinesLike(Connection& connection,
                                                                 const QString& label) {
    if (!connection.inventoryIdentitiesVersion)
        for (const char* statement : ArticleSchema::kCreateInventoryIdentities)
            connection.execute(statement);
    // Changed by another program since they were made (this connection's own writes leave the
    // version as it is, and its triggers keep them up to date): made again.
    sqlite3_stmt* version = connection.prepare("PRAGMA data_version");
    if (sqlite3_step(version) != SQLITE_ROW)
        connection.fail("PRAGMA data_version");
    const std::int64_t current = sqlite3_column_int64(version, 0);
    sqlite3_reset(version);
    if (connection.inventoryIdentitiesVersion != current) {
        for (const char* statement : ArticleSchema::kRefillInventoryIdentities)
            connection.execute(statement);
        connection.inventoryIdentitiesVersion = current;
    }
    std::vector<std::pair<std::int64_t, QString>> lines;
    sqlite3_stmt* statement = connection.prepare(ArticleSchema::kInventoryLinesOfIdentity);
    connection.bind(statement, {label});
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        lines.emplace_back(sqlite3_column_int64(statement, 0),
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                             sqlite3_column_bytes(statement, 1)));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection.fail("inventory labels");
    return lines;
}
} // namespace

WriteOutcome writeLineInTransaction(Connection& connection, const LineWrite& write,
                                    const std::vector<FetchParams>& lists) {
    WriteOutcome outcome;
    auto readBack = [&](FetchParams params) { return readArticles(connection, buildFetchStatement(params)); };
    // The labels whose sums change: the former one, and the new one below.
    std::vector<QString> labels = formerLabels(write, readBack);
    if (write.kind != LineWrite::Delete && write.line.type == EntryLine)
        checkInventoryLabel(write, inventoryLinesLike(connection, write.line.libelle));
    std::int64_t id = write.line.id.value_or(0);
    // A change or a deletion is noted in the shop's history by the file's triggers: named here as
    // this till's, in the same transaction.
    const std::optional<std::int64_t> historyBefore = connection.traced && write.kind != LineWrite::Insert
                                                          ? std::optional(ShopHistory::lastRow(connection))
                                                          : std::nullopt;
    switch (write.kind) {
    case LineWrite::Insert: {
        const BuiltStatement built = buildInsertStatement(write.line);
        outcome.changedRows = connection.execute(built.sql, built.values);
        id = sqlite3_last_insert_rowid(connection.handle());
        if (write.restoresDeleted && connection.traced && outcome.changedRows > 0) {
            Article restored = write.line;
            restored.id = id;
            ShopHistory::noteRestored(connection, restored);
        }
        break;
    }
    case LineWrite::Update: {
        const BuiltStatement built = buildUpdateStatement(write.line);
        outcome.changedRows = connection.execute(built.sql, built.values);
        break;
    }
    case LineWrite::Delete: {
        const BuiltStatement built = buildDeleteStatement(id);
        outcome.changedRows = connection.execute(built.sql, built.values);
        break;
    }
    }
    if (historyBefore)
        ShopHistory::nameAndSeal(connection, *historyBefore);
    readBackWrite(outcome, write, id, labels, lists, readBack);
    return outcome;
}

WriteOutcome writeLine(Connection& connection, const LineWrite& write,
                       const std::vector<FetchParams>& lists) {
    // What is read back sees exactly what was written, and a failure anywhere writes nothing.
    try {
        return inTransaction(connection, "BEGIN IMMEDIATE",
                             [&] { return writeLineInTransaction(connection, write, lists); });
    } catch (...) {
        connection.inventoryIdentitiesVersion.reset(); // whatever was made of them is rolled back
        throw;
    }
}
