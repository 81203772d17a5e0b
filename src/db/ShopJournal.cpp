#include "db/ShopJournal.h"
#include "db/ShopHistory.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "db/Connection.h"
#include "db/ConnectionFactory.h"
#include "db/LabelSums.h"
#include "db/StockDatabase.h"
#include "model/Json.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {
// Marked for translation here but translated where it is used, so the text follows the language
// loaded at that moment. It is stored as the reason when pending sets a row aside, and made afresh
// by toReview when a row there does not read.
constexpr const char* kUnreadable = QT_TRANSLATE_NOOP(
    "ShopJournal", "opération du journal illisible (abîmée, ou écrite par un autre programme) : "
                   "elle ne peut pas être envoyée au serveur");

// The columns of a journaled write, in the order the statements below give them.
constexpr const char* kWriteColumns = "ordre, cle, sorte, ligne, avant";

// The keys are the storage format of the ligne, avant and serveur columns: lineFromJson must read
// the same ones, and rows already in a till's file keep the old shape after a change here. A
// missing id is written as an explicit null, because the reader looks the key up with at(), which
// throws when it is absent.
Json lineToJson(const Article& line) {
    Json object = Json::object();
    object["id"] = line.id ? Json(*line.id) : Json(nullptr);
    object["libelle"] = toStdString(line.libelle);
    object["quantite"] = line.quantite;
    object["prix"] = line.prix;
    object["date"] = toStdString(line.date.toIsoText());
    object["type"] = line.type;
    object["quantite_minimale"] = line.quantite_minimale;
    return object;
}

// Strict on purpose of its callers: a missing key, a wrong type or a date that does not parse
// throws, and pending and toReview turn that exception into an unreadable row instead of a
// half-filled line.
Article lineFromJson(const Json& object) {
    Article line;
    if (!object.at("id").is_null())
        line.id = object.at("id").get<std::int64_t>();
    line.libelle = jsonText(object, "libelle");
    line.quantite = object.at("quantite").get<std::int64_t>();
    line.prix = object.at("prix").get<double>();
    const auto date = LocalDateTime::parseIso(object.at("date").get<std::string>());
    if (!date)
        throw std::runtime_error("journal: invalid date");
    line.date = *date;
    line.type = object.at("type").get<std::int64_t>();
    line.quantite_minimale = object.at("quantite_minimale").get<std::int64_t>();
    return line;
}

// No line becomes SQL NULL, which columnLine turns back into nullopt, so "no earlier line"
// survives the round trip.
SqlValue optionalLine(const std::optional<Article>& line) {
    return line ? SqlValue(jsonToText(lineToJson(*line))) : SqlValue(std::monostate{});
}

// The byte length is passed along, so text holding a NUL character is not cut there. For a NULL
// column SQLite gives a null pointer and length 0, which makes an empty string.
QString columnText(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// NULL means there was no line and gives nullopt; text that is present but does not parse throws,
// so the two cases stay apart.
std::optional<Article> columnLine(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return lineFromJson(jsonObjectFromText(columnText(statement, column)));
}

// The journaled write of the statement's current row (kWriteColumns first).
JournaledWrite writeOfRow(sqlite3_stmt* statement) {
    JournaledWrite journaled;
    journaled.order = sqlite3_column_int64(statement, 0);
    journaled.key = columnText(statement, 1);
    journaled.write.kind = static_cast<LineWrite::Kind>(sqlite3_column_int(statement, 2));
    // The column is declared NOT NULL in both en_attente and a_verifier, so there is a line to
    // dereference here; avant may be NULL and stays optional.
    journaled.write.line = *columnLine(statement, 3);
    // The cle column is filled for all kinds of write, but an insert also carries it as its save
    // key, so that sending it again repeats the same save.
    if (journaled.write.kind == LineWrite::Insert)
        journaled.write.clientKey = journaled.key;
    journaled.before = columnLine(statement, 4);
    return journaled;
}

// Every row of `sql`, each made by `make`.
template <typename Make>
auto rowsOf(Connection& connection, const std::string& sql, Make make,
            const std::vector<SqlValue>& values = {}) -> std::vector<decltype(make(nullptr))> {
    // All rows are gathered and the statement reset before returning, so a caller can then change
    // the table it has just read, as pending does. The element type is whatever `make` returns;
    // make(nullptr) is only named inside decltype and is not run.
    sqlite3_stmt* statement = connection.prepare(sql);
    connection.bind(statement, values);
    std::vector<decltype(make(nullptr))> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        rows.push_back(make(statement));
    // Reset comes before the error check, so a failed step does not leave the statement open when
    // fail is called.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection.fail(sql);
    return rows;
}
} // namespace

namespace ShopJournal {
QString filePath(const QString& shopId) {
    // The shop file's own name (its id checked as for a shop's file), in a folder of its own.
    return Paths::join(Paths::join(Paths::supportDirectory(), QStringLiteral("journaux")),
                       QFileInfo(StockDatabase::shopFilePath(shopId)).fileName());
}

void ensure(Connection& connection) {
    // The copy follows the server's lines (rewritten whole at times): the server keeps the trace.
    ShopHistory::stopTracing(connection);
    connection.execute("CREATE TABLE IF NOT EXISTS en_attente (ordre INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " cle TEXT NOT NULL UNIQUE, sorte INTEGER NOT NULL, ligne TEXT NOT NULL, avant TEXT)");
    // The keys of the last inserts the server took, with the offline id they were saved under: the
    // same save sent again after its answer was lost still finds its line once it left the journal.
    connection.execute(
        "CREATE TABLE IF NOT EXISTS cles_envoyees (cle TEXT PRIMARY KEY, locale INTEGER NOT NULL)");
    connection.execute("CREATE TABLE IF NOT EXISTS ids_serveur (locale INTEGER PRIMARY KEY, serveur INTEGER "
                       "NOT NULL)");
    connection.execute("CREATE TABLE IF NOT EXISTS copie (remplie_le TEXT NOT NULL)");
    connection.execute("CREATE TABLE IF NOT EXISTS point_serveur (ecriture INTEGER NOT NULL)");
    connection.execute("CREATE TABLE IF NOT EXISTS libelles_serveur (libelle TEXT PRIMARY KEY)");
    // The lines a whole read of the server has read so far, as the server gave them (the lines
    // table's columns, without its rules, indexes or sums).
    connection.execute(
        "CREATE TABLE IF NOT EXISTS copie_lue (id INTEGER PRIMARY KEY, libelle, quantite, prix, "
        "date, type, quantite_minimale)");
    connection.execute("CREATE TABLE IF NOT EXISTS a_verifier (ordre INTEGER PRIMARY KEY, cle TEXT NOT NULL "
                       "UNIQUE, sorte INTEGER NOT NULL, ligne TEXT NOT NULL, avant TEXT, serveur TEXT, "
                       "raison TEXT NOT NULL)");
}

ConnectionPtr open(const QString& path) {
    ConnectionPtr connection = ConnectionFactory::instance().open(path);
    ensure(*connection);
    return connection;
}

namespace {
// Shared by append and journalInsert, which differ in the schema they write to. The key is UNIQUE,
// so journaling a second write with a key still waiting fails in the INSERT.
JournaledWrite appendIn(Connection& connection, const std::string& schema, const LineWrite& write,
                        const std::optional<Article>& before) {
    JournaledWrite journaled;
    journaled.key = write.clientKey ? *write.clientKey : QUuid::createUuid().toString(QUuid::WithoutBraces);
    journaled.write = write;
    if (write.kind == LineWrite::Insert)
        journaled.write.clientKey = journaled.key;
    journaled.before = before;
    connection.execute(
        "INSERT INTO " + schema + ".en_attente (cle, sorte, ligne, avant) VALUES (?, ?, ?, ?)",
        {journaled.key, std::int64_t{write.kind}, jsonToText(lineToJson(write.line)), optionalLine(before)});
    // Must be read straight after the INSERT: another insert on this connection would change the
    // value. The order found here also decides the line's offline id.
    journaled.order = sqlite3_last_insert_rowid(connection.handle());
    return journaled;
}

// An insert without an id takes the offline id of its place in the journal, there and in the copy.
LineWrite withOfflineId(Connection& connection, const std::string& schema, const JournaledWrite& journaled) {
    // The id depends on the row's order, known only once the row exists, so the journaled line is
    // written a second time with it. Order 12 gives 4000000000000000012. Without that update,
    // pending would return the insert with no id and heldBack could not protect its line in the
    // copy. Changes, deletions and inserts that already have an id pass through untouched.
    LineWrite made = journaled.write;
    if (made.kind == LineWrite::Insert && !made.line.id) {
        made.line.id = kOfflineIdBase + journaled.order;
        connection.execute("UPDATE " + schema + ".en_attente SET ligne = ? WHERE ordre = ?",
                           {jsonToText(lineToJson(made.line)), journaled.order});
    }
    return made;
}
} // namespace

JournaledWrite append(Connection& connection, const LineWrite& write, const std::optional<Article>& before) {
    return appendIn(connection, "main", write, before);
}

// Three statements make this up: the journal row, its update with the offline id, and the line in
// the copy. It opens no transaction, so the caller's is what keeps a failure from leaving a
// journal row without its line.
Article journalInsert(Connection& connection, const std::string& schema, const LineWrite& insert) {
    const LineWrite made = withOfflineId(connection, schema, appendIn(connection, schema, insert, {}));
    const BuiltStatement built = buildInsertStatement(made.line, schema);
    connection.execute(built.sql, built.values);
    return made.line;
}

// Works in two passes: it reads all rows first, then moves the unreadable ones, so en_attente is
// not changed while its SELECT is running. This means a call can write to the database, and so can
// heldBack and waiting, which call it.
std::vector<JournaledWrite> pending(Connection& connection) {
    struct Row {
        std::optional<JournaledWrite> write;
        std::int64_t order = 0;
        QString failure;
    };
    const std::vector<Row> rows =
        rowsOf(connection, std::string("SELECT ") + kWriteColumns + " FROM en_attente ORDER BY ordre",
               [](sqlite3_stmt* statement) {
                   Row row;
                   // Read outside the try, so the row can still be found by its order when the
                   // rest of it does not parse.
                   row.order = sqlite3_column_int64(statement, 0);
                   try {
                       // Caught row by row: an exception leaving this function would end the whole
                       // read, and one damaged row would block the writes after it.
                       row.write = writeOfRow(statement);
                   } catch (const std::exception& failure) {
                       row.failure = QString::fromUtf8(failure.what());
                   }
                   return row;
               });
    std::vector<JournaledWrite> writes;
    for (const Row& row : rows) {
        if (row.write) {
            writes.push_back(*row.write);
            continue;
        }
        logLine(QStringLiteral("⚠️ Opération %1 du journal illisible, mise de côté : %2")
                    .arg(row.order)
                    .arg(row.failure));
        // Both or neither, inside the caller's transaction if there is one.
        connection.execute("SAVEPOINT illisible");
        try {
            // The columns are copied by SQL as they stand, without going through JSON, so the
            // damaged content is kept unchanged. OR REPLACE takes over an earlier row with the
            // same order or key.
            connection.execute("INSERT OR REPLACE INTO a_verifier (ordre, cle, sorte, ligne, avant, serveur, "
                               "raison) SELECT ordre, cle, sorte, ligne, avant, NULL, ? FROM en_attente "
                               "WHERE ordre = ?",
                               {QCoreApplication::translate("ShopJournal", kUnreadable), row.order});
            connection.execute("DELETE FROM en_attente WHERE ordre = ?", {row.order});
            connection.execute("RELEASE illisible");
        } catch (...) {
            // ROLLBACK TO undoes the work but leaves the savepoint open; the RELEASE after it
            // closes it, and with it the transaction the savepoint began when the caller had none.
            connection.execute("ROLLBACK TO illisible");
            connection.execute("RELEASE illisible");
            throw;
        }
    }
    return writes;
}

// Counts rows without parsing them, so it includes unreadable ones that pending has not yet moved.
// A count(*) query gives one row even on an empty table, which is what front() relies on.
std::int64_t pendingCount(Connection& connection) {
    return rowsOf(connection, "SELECT count(*) FROM en_attente",
                  [](sqlite3_stmt* statement) { return sqlite3_column_int64(statement, 0); })
        .front();
}

void confirm(Connection& connection, const QString& key) {
    connection.execute(
        "INSERT OR REPLACE INTO cles_envoyees (cle, locale) SELECT cle, ? + ordre FROM en_attente "
        "WHERE cle = ? AND sorte = ?",
        {kOfflineIdBase, key, std::int64_t{LineWrite::Insert}});
    connection.execute("DELETE FROM cles_envoyees WHERE rowid <= (SELECT max(rowid) FROM cles_envoyees) - ?",
                       {kKeysKept});
    connection.execute("DELETE FROM en_attente WHERE cle = ?", {key});
}

void setAside(Connection& connection, const WriteToReview& refused) {
    const JournaledWrite& journaled = refused.journaled;
    // A line saved on this till that the server did not take leaves the copy (kept, it is saved
    // again); a refused change or deletion is undone when the copy reads the line from the server.
    if (journaled.write.kind == LineWrite::Insert && isOfflineId(journaled.write.line.id)) {
        // Runs while the line still bears its offline id. Once recordServerId has renamed it, this
        // delete matches nothing.
        const BuiltStatement remove = buildDeleteStatement(*journaled.write.line.id);
        connection.execute(remove.sql, remove.values);
    }
    connection.execute("INSERT OR REPLACE INTO a_verifier (ordre, cle, sorte, ligne, avant, serveur, raison) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)",
                       {journaled.order, journaled.key, std::int64_t{journaled.write.kind},
                        jsonToText(lineToJson(journaled.write.line)), optionalLine(journaled.before),
                        optionalLine(refused.onServer), refused.reason});
    // Last on purpose: if a statement fails with no transaction around it, the write is still in
    // en_attente and not lost from both tables.
    confirm(connection, journaled.key);
}

// Columns 0 to 4 are those of kWriteColumns, so serveur is 5 and raison is 6; adding a column to
// that constant shifts both numbers.
std::vector<WriteToReview> toReview(Connection& connection) {
    return rowsOf(connection,
                  std::string("SELECT ") + kWriteColumns + ", serveur, raison FROM a_verifier ORDER BY ordre",
                  [](sqlite3_stmt* statement) {
                      try {
                          return WriteToReview{writeOfRow(statement), columnLine(statement, 5),
                                               columnText(statement, 6)};
                      } catch (const std::exception&) {
                          // Shown for the user to drop: what it was cannot be told.
                          WriteToReview unreadable;
                          // Order and key are read again without parsing the lines, since the key
                          // is what forgetReviewed needs to drop the row.
                          unreadable.journaled.order = sqlite3_column_int64(statement, 0);
                          unreadable.journaled.key = columnText(statement, 1);
                          // The stored number may be anything in a damaged row, so it is brought
                          // into 0 to 2 before the cast: 9 becomes 2 and -3 becomes 0.
                          unreadable.journaled.write.kind = static_cast<LineWrite::Kind>(
                              std::clamp(sqlite3_column_int(statement, 2), 0, 2));
                          unreadable.reason = QCoreApplication::translate("ShopJournal", kUnreadable);
                          unreadable.unreadable = true;
                          return unreadable;
                      }
                  });
}

void forgetReviewed(Connection& connection, const QString& key) {
    connection.execute("DELETE FROM a_verifier WHERE cle = ?", {key});
}
} // namespace ShopJournal

namespace {
// Reads through the same fetch statement as the lists, so the line comes back as a list would show
// it. Gives nullopt when the read returns no line.
std::optional<Article> copiedLine(Connection& connection, std::optional<std::int64_t> id) {
    FetchParams one;
    one.id = id;
    FetchedLines held = readArticles(connection, buildFetchStatement(one));
    if (held.lines.empty())
        return std::nullopt;
    return std::move(held.lines.front());
}
} // namespace

namespace ShopJournal {
std::map<std::int64_t, std::int64_t> serverIds(Connection& connection) {
    std::map<std::int64_t, std::int64_t> ids;
    for (const auto& [offline, onServer] :
         rowsOf(connection, "SELECT locale, serveur FROM ids_serveur", [](sqlite3_stmt* statement) {
             return std::pair{sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1)};
         }))
        ids.emplace(offline, onServer);
    return ids;
}

void recordServerId(Connection& connection, std::int64_t offlineId, std::int64_t serverId) {
    connection.execute("INSERT OR REPLACE INTO ids_serveur (locale, serveur) VALUES (?, ?)",
                       {offlineId, serverId});
    // The copy's line takes the server's id: the changes read from the server name it by that id.
    const std::string table = ArticleSchema::kTable;
    connection.execute("DELETE FROM " + table + " WHERE id = ? AND EXISTS (SELECT 1 FROM " + table +
                           " WHERE id = ?)",
                       {offlineId, serverId});
    connection.execute("UPDATE " + table + " SET id = ? WHERE id = ?", {serverId, offlineId});
    connection.execute(std::string("UPDATE OR REPLACE ") + ArticleSchema::kTransfersTable +
                           " SET ligne = ? WHERE ligne = ?",
                       {serverId, offlineId});
}

std::set<std::int64_t> heldBack(Connection& connection) {
    const std::map<std::int64_t, std::int64_t> ids = serverIds(connection);
    std::set<std::int64_t> held;
    // An offline id brings the server's id with it when one is recorded. If 4000000000000000012 is
    // mapped to 57, both are held, so a server line numbered 57 does not overwrite what this till
    // is still waiting to send.
    auto hold = [&](std::optional<std::int64_t> id) {
        if (!id)
            return;
        held.insert(*id);
        if (const auto onServer = ids.find(*id); onServer != ids.end())
            held.insert(onServer->second);
    };
    for (const JournaledWrite& journaled : pending(connection)) {
        hold(journaled.write.line.id);
        if (journaled.before)
            hold(journaled.before->id);
    }
    return held;
}

// A row in copie is the mark, not the number of lines, because a shop with no lines can also have
// been copied in full.
bool copyFilled(Connection& connection) {
    return !rowsOf(connection, "SELECT 1 FROM copie", [](sqlite3_stmt*) { return 1; }).empty();
}

namespace {
// The statement that puts a line into `table`, its id included: the copy's lines table, or the
// lines a whole read of the server has read so far.
std::string insertLineStatement(const std::string& table) {
    std::string columns, marks;
    for (const char* column : kArticleColumnNames) {
        columns += (columns.empty() ? "" : ", ") + std::string(column);
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
}

void insertLine(Connection& connection, const std::string& sql, const Article& line) {
    static_assert(kArticleColumnNames.size() == 7);
    connection.execute(sql, {*line.id, line.libelle, line.quantite, line.prix, line.date.toIsoText(),
                             line.type, line.quantite_minimale});
}

void insertCopied(Connection& connection, const Article& line) {
    // One statement for every line of the shop (a copy of a million lines is a million of them).
    static const std::string sql = insertLineStatement(ArticleSchema::kTable);
    insertLine(connection, sql, line);
}

// The lines a whole read of the server has read so far (ShopJournal::stageCopyPiece).
constexpr const char* kStagedTable = "copie_lue";
} // namespace

// Emptying the table first keeps a single row, with the UTC time of the latest fill.
void markCopyFilled(Connection& connection) {
    connection.execute("DELETE FROM copie");
    connection.execute("INSERT INTO copie (remplie_le) VALUES (?)",
                       {QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
}

std::optional<std::int64_t> serverPoint(Connection& connection) {
    const std::vector<std::int64_t> points =
        rowsOf(connection, "SELECT ecriture FROM point_serveur", [](sqlite3_stmt* statement) {
            return static_cast<std::int64_t>(sqlite3_column_int64(statement, 0));
        });
    return points.empty() ? std::nullopt : std::optional(points.front());
}

bool keepServerLabels(Connection& connection, const std::vector<QString>& labels) {
    return inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        if (copyFilled(connection))
            return false;
        connection.execute("DELETE FROM libelles_serveur");
        for (const QString& label : labels)
            connection.execute("INSERT OR IGNORE INTO libelles_serveur (libelle) VALUES (?)", {label});
        return true;
    });
}

std::vector<QString> serverLabels(Connection& connection) {
    return textColumn(connection, "SELECT libelle FROM libelles_serveur");
}

std::vector<QString> labels(Connection& connection) {
    // As a shop file gives them (SqliteStore::labels), through the label index alone.
    LabelSums::complete(connection);
    std::vector<QString> all =
        textColumn(connection, std::string("SELECT DISTINCT libelle FROM ") + ArticleSchema::kTable);
    // Most often none (the copy was filled).
    const std::vector<QString> named = serverLabels(connection);
    if (named.empty())
        return all;
    QSet<QString> held(all.begin(), all.end());
    for (const QString& label : named)
        if (!held.contains(label))
            all.push_back(label);
    return all;
}

namespace {
// Passing none clears the old point, so a copy replaced without one does not go on reading changes
// from a point that belonged to the previous copy.
void setServerPoint(Connection& connection, std::optional<std::int64_t> point) {
    connection.execute("DELETE FROM point_serveur");
    if (point)
        connection.execute("INSERT INTO point_serveur (ecriture) VALUES (?)", {*point});
}
} // namespace

namespace {
void removeTransferMark(Connection& connection, std::int64_t line) {
    static const std::string sql =
        std::string("DELETE FROM ") + ArticleSchema::kTransfersTable + " WHERE ligne = ?";
    connection.execute(sql, {line});
}
} // namespace

namespace {
// The copy's lines become those `fill` puts in (it is given the lines held back, which it leaves
// out), but for the lines the waiting writes touch, kept as this till made them; then the copy is
// marked filled at `point`. In the caller's transaction.
void replaceCopyLines(Connection& connection, const std::function<void(const std::set<std::int64_t>&)>& fill,
                      std::optional<std::int64_t> point, const std::vector<TransferMark>& transfers) {
    // The lines this till's waiting writes touch stay as the till made them.
    const std::set<std::int64_t> held = heldBack(connection);
    std::vector<Article> kept;
    for (const std::int64_t id : held)
        if (std::optional<Article> line = copiedLine(connection, id))
            kept.push_back(std::move(*line));
    // The whole shop at once: the label sums and the label indexes made again in one pass after
    // the lines (faster than line by line).
    LabelSums::setAsideForBulkWrite(connection);
    for (const char* drop : ArticleSchema::kDropLabelIndexes)
        connection.execute(drop);
    connection.execute(std::string("DELETE FROM ") + ArticleSchema::kTable);
    fill(held);
    for (const Article& line : kept)
        insertCopied(connection, line);
    // The marks as the server's keys give them, but for the lines kept as this till made them.
    std::vector<TransferMark> keptMarks;
    for (TransferMark& mark : readTransferMarks(connection))
        if (held.contains(mark.line))
            keptMarks.push_back(std::move(mark));
    connection.execute(std::string("DELETE FROM ") + ArticleSchema::kTransfersTable);
    for (const TransferMark& mark : transfers)
        if (!held.contains(mark.line))
            writeTransferMark(connection, mark);
    for (const TransferMark& mark : keptMarks)
        writeTransferMark(connection, mark);
    connection.execute(ArticleSchema::kCreateLabelIndex);
    connection.execute(ArticleSchema::kCreateInventoryIndex);
    LabelSums::ensure(connection);
    // The lines carry every label of the shop from now on.
    connection.execute("DELETE FROM libelles_serveur");
    // The server's ids of lines saved offline are kept: a list not yet read again, or a write
    // still waiting, may name such a line by its offline id.
    markCopyFilled(connection);
    setServerPoint(connection, point);
}
} // namespace

bool replaceCopy(Connection& connection, const std::vector<Article>& lines, std::optional<std::int64_t> point,
                 const std::vector<TransferMark>& transfers) {
    return inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        replaceCopyLines(
            connection,
            [&](const std::set<std::int64_t>& held) {
                for (const Article& line : lines)
                    if (!held.contains(*line.id))
                        insertCopied(connection, line);
            },
            point, transfers);
        return true;
    });
}

void beginStagedCopy(Connection& connection) {
    connection.execute(std::string("DELETE FROM ") + kStagedTable);
}

void stageCopyPiece(Connection& connection, const std::vector<Article>& lines) {
    static const std::string sql = insertLineStatement(kStagedTable);
    inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        for (const Article& line : lines)
            insertLine(connection, sql, line);
        return true;
    });
}

bool replaceCopyWithStaged(Connection& connection, std::size_t count, std::optional<std::int64_t> point,
                           const std::vector<TransferMark>& transfers) {
    return inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        const std::string staged = kStagedTable;
        const std::vector<QString> counted =
            textColumn(connection, "SELECT CAST(count(*) AS TEXT) FROM " + staged);
        if (counted.empty() || counted.front().toULongLong() != count)
            throw std::runtime_error("copy: the lines read from the server are not all in the journal");
        replaceCopyLines(
            connection,
            [&](const std::set<std::int64_t>& held) {
                for (const std::int64_t id : held)
                    connection.execute("DELETE FROM " + staged + " WHERE id = ?", {id});
                std::string columns;
                for (const char* column : kArticleColumnNames)
                    columns += (columns.empty() ? "" : ", ") + std::string(column);
                // In one statement: the lines are in the file already.
                connection.execute("INSERT INTO " + std::string(ArticleSchema::kTable) + " (" + columns +
                                   ") SELECT " + columns + " FROM " + staged);
                connection.execute("DELETE FROM " + staged);
            },
            point, transfers);
        return true;
    });
}

namespace {
// Lines `removed` leave the copy and `lines` (as the server holds them) take their place, but for the
// lines a waiting write touches: read again once the server answered that write.
void takeServerLines(Connection& connection, const std::vector<std::int64_t>& removed,
                     const std::vector<Article>& lines, const std::vector<TransferMark>& transfers) {
    const std::set<std::int64_t> held = heldBack(connection);
    auto remove = [&](std::int64_t id) {
        const BuiltStatement statement = buildDeleteStatement(id);
        connection.execute(statement.sql, statement.values);
        removeTransferMark(connection, id);
    };
    for (const std::int64_t id : removed)
        if (!held.contains(id))
            remove(id);
    for (const Article& line : lines) {
        if (held.contains(*line.id))
            continue;
        remove(*line.id);
        insertCopied(connection, line);
    }
    for (const TransferMark& mark : transfers)
        if (!held.contains(mark.line))
            writeTransferMark(connection, mark);
}
} // namespace

bool followServerLines(Connection& connection, const std::vector<std::int64_t>& ids,
                       const std::vector<Article>& lines, const std::vector<TransferMark>& transfers) {
    return inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        takeServerLines(connection, ids, lines, transfers);
        return true;
    });
}

bool takeServerChanges(Connection& connection, const std::vector<std::int64_t>& deleted,
                       const std::vector<Article>& lines, std::int64_t point,
                       const std::vector<TransferMark>& transfers) {
    return inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        if (!copyFilled(connection))
            return false;
        takeServerLines(connection, deleted, lines, transfers);
        setServerPoint(connection, point);
        return true;
    });
}

namespace {

// The other ids of line `id`: the server's id of a line saved offline, the offline id of a line the
// server has given its id.
std::vector<std::int64_t> otherIds(Connection& connection, std::optional<std::int64_t> id) {
    if (!id)
        return {};
    // The size of the id decides the direction: 4000000000000000012 is looked up in locale and
    // gives 57, while 57 is looked up in serveur and gives 4000000000000000012. Nothing recorded
    // gives an empty list.
    const std::string sql = isOfflineId(id) ? "SELECT serveur FROM ids_serveur WHERE locale = ?"
                                            : "SELECT locale FROM ids_serveur WHERE serveur = ?";
    return rowsOf(
        connection, sql,
        [](sqlite3_stmt* statement) { return static_cast<std::int64_t>(sqlite3_column_int64(statement, 0)); },
        {*id});
}
} // namespace

// One read per id. Ids the copy does not hold are left out of the map, so callers must not expect
// an entry for each.
std::map<std::int64_t, QString> copiedLabels(Connection& connection, const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, QString> labels;
    for (const std::int64_t id : ids)
        if (const std::optional<Article> line = copiedLine(connection, id))
            labels.emplace(id, line->libelle);
    return labels;
}

// Expects an offline id: otherIds would search the other way for a server id and return the
// offline one.
std::optional<std::int64_t> serverIdOf(Connection& connection, std::int64_t offlineId) {
    const std::vector<std::int64_t> ids = otherIds(connection, offlineId);
    return ids.empty() ? std::nullopt : std::optional(ids.front());
}

WriteOutcome writeOffline(Connection& connection, const LineWrite& write,
                          const std::vector<FetchParams>& lists) {
    try {
        return inTransaction(connection, "BEGIN IMMEDIATE", [&] {
            LineWrite made = write;
            std::optional<Article> before;
            if (write.kind == LineWrite::Insert && write.clientKey) {
                // The same save again (its answer lost on its way to the window): the line it made.
                const std::vector<std::int64_t> earlier =
                    rowsOf(connection, "SELECT ordre FROM en_attente WHERE cle = ?",
                           [](sqlite3_stmt* statement) {
                               return static_cast<std::int64_t>(sqlite3_column_int64(statement, 0));
                           },
                           {*write.clientKey});
                // Already sent and taken: the line under its offline id, or the server's.
                const std::vector<std::int64_t> sent =
                    earlier.empty()
                        ? rowsOf(connection, "SELECT locale FROM cles_envoyees WHERE cle = ?",
                                 [](sqlite3_stmt* statement) {
                                     return static_cast<std::int64_t>(sqlite3_column_int64(statement, 0));
                                 },
                                 {*write.clientKey})
                        : std::vector<std::int64_t>{kOfflineIdBase + earlier.front()};
                if (!sent.empty()) {
                    WriteOutcome outcome;
                    outcome.changes.resize(lists.size()); // nothing changed in any list
                    outcome.written = copiedLine(connection, sent.front());
                    const std::vector<std::int64_t> others = otherIds(connection, sent.front());
                    for (const std::int64_t other : others)
                        if (!outcome.written)
                            outcome.written = copiedLine(connection, other);
                    // Its line deleted since: the save stays taken, the deletion stays (nothing
                    // journaled, nothing in the copy), by the server's id once known.
                    if (!outcome.written)
                        outcome.deletedSince = others.empty() ? sent.front() : others.front();
                    return outcome;
                }
            }
            if (write.kind != LineWrite::Insert) {
                // The line the window knows, under the id the copy holds it by: a line saved offline
                // keeps its offline id in the copy until the copy is read again from the server, and
                // the window may still show the one or already the other.
                std::optional<Article> held = copiedLine(connection, write.line.id);
                for (const std::int64_t other : otherIds(connection, write.line.id)) {
                    if (held)
                        break;
                    held = copiedLine(connection, other);
                }
                if (!held && !copyFilled(connection))
                    throw std::runtime_error(QCoreApplication::translate(
                                                 "ShopJournal",
                                                 "cette ligne n’est pas encore dans la copie de la boutique "
                                                 "sur ce poste : réessayez quand le serveur répond")
                                                 .toStdString());
                if (!held)
                    return writeLineInTransaction(connection, made, lists); // changes nothing
                made.line.id = held->id;
                before = std::move(held);
            }
            made = withOfflineId(connection, "main", append(connection, made, before));
            return writeLineInTransaction(connection, made, lists);
        });
    } catch (...) {
        connection.inventoryIdentitiesVersion.reset(); // whatever was made of them is rolled back
        throw;
    }
}

Waiting waiting(Connection& connection) {
    Waiting waiting;
    const std::map<std::int64_t, std::int64_t> ids = serverIds(connection);
    for (const JournaledWrite& journaled : pending(connection)) {
        ++waiting.count;
        // A deleted line is no longer in the copy, so its id is not listed; its label still is.
        if (journaled.write.kind != LineWrite::Delete && journaled.write.line.id) {
            waiting.ids.push_back(*journaled.write.line.id);
            // The copy names a line the server took by the server's id.
            if (const auto onServer = ids.find(*journaled.write.line.id); onServer != ids.end())
                waiting.ids.push_back(onServer->second);
        }
        // A deletion counts under the label known before it. A change that renames "Thé" to "Café"
        // adds "Café" here and "Thé" just below, since both labels are affected. The same label
        // can appear several times.
        waiting.labels.push_back(journaled.write.kind == LineWrite::Delete && journaled.before
                                     ? journaled.before->libelle
                                     : journaled.write.line.libelle);
        if (journaled.before && journaled.before->libelle != journaled.write.line.libelle)
            waiting.labels.push_back(journaled.before->libelle);
    }
    // Counted after pending has run, so rows it has just set aside as unreadable are included here
    // and not in count.
    waiting.toReview = rowsOf(connection, "SELECT count(*) FROM a_verifier", [](sqlite3_stmt* statement) {
                           return sqlite3_column_int64(statement, 0);
                       }).front();
    return waiting;
}
} // namespace ShopJournal
