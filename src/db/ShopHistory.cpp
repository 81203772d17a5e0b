#include "db/ShopHistory.h"

#include "core/Clock.h"
#include "db/ArticleSchema.h"
#include "db/Connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHostInfo>

#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <set>

namespace ShopHistory {
namespace {
// The line's columns as they were, untyped: each value kept as the line gave it.
constexpr const char* kCreateTable =
    "CREATE TABLE historique (id INTEGER PRIMARY KEY AUTOINCREMENT, ligne INTEGER NOT NULL, sorte TEXT "
    "NOT NULL, libelle, quantite, prix, date, type, quantite_minimale, moment TEXT NOT NULL, poste TEXT NOT "
    "NULL, compte TEXT NOT NULL DEFAULT '', empreinte TEXT)";

// The line as it was, noted by a trigger of the file after `event`.
std::string noteStatement(const char* sorte) {
    return std::string("INSERT INTO historique (ligne, sorte, libelle, quantite, prix, date, type, "
                       "quantite_minimale, moment, poste) VALUES (old.id, '") +
           sorte +
           "', old.libelle, old.quantite, old.prix, old.date, old.type, old.quantite_minimale, "
           "strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'), '" +
           kOtherProgram + "');";
}

struct Trigger {
    const char* name;
    std::string sql;
};

std::array<Trigger, 2> triggers() {
    return {Trigger{"historique_modification",
                    std::string("CREATE TRIGGER historique_modification AFTER UPDATE ON ") +
                        ArticleSchema::kTable + " BEGIN " + noteStatement(kChanged) + " END"},
            Trigger{"historique_suppression",
                    std::string("CREATE TRIGGER historique_suppression AFTER DELETE ON ") +
                        ArticleSchema::kTable + " BEGIN " + noteStatement(kDeleted) + " END"}};
}

std::string schemaText(Connection& connection, const char* type, const char* name) {
    sqlite3_stmt* statement = connection.prepare("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?");
    connection.bind(statement, {QString::fromLatin1(type), QString::fromLatin1(name)});
    std::string text;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        connection.fail("sqlite_master");
    return text;
}

QString text(sqlite3_stmt* statement, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// A row's contents as the hash reads them: every column but the hash, each as SQL writes its
// value (its type with it), one after the other.
constexpr const char* kChainedText =
    "quote(id) || ',' || quote(ligne) || ',' || quote(sorte) || ',' || quote(libelle) || ',' || "
    "quote(quantite) || ',' || quote(prix) || ',' || quote(date) || ',' || quote(type) || ',' || "
    "quote(quantite_minimale) || ',' || quote(moment) || ',' || quote(poste) || ',' || quote(compte)";

QString chained(const QString& previous, const QString& contents) {
    return QString::fromLatin1(QCryptographicHash::hash((previous + QLatin1Char('\n') + contents).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

// The hash of the row before `row` (empty for the first).
QString hashBefore(Connection& connection, std::int64_t row) {
    sqlite3_stmt* statement =
        connection.prepare("SELECT empreinte FROM historique WHERE id < ? ORDER BY id DESC LIMIT 1");
    connection.bind(statement, {row});
    QString hash;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        hash = text(statement, 0);
    sqlite3_reset(statement);
    return hash;
}

// The one row of what was summed up: the last row taken away, its hash, the counts.
constexpr const char* kCreateSummary =
    "CREATE TABLE IF NOT EXISTS historique_resume (id INTEGER PRIMARY KEY CHECK (id = 1), jusqu_a INTEGER "
    "NOT "
    "NULL, empreinte TEXT NOT NULL, moment TEXT NOT NULL, modifications INTEGER NOT NULL, suppressions "
    "INTEGER NOT NULL, retablissements INTEGER NOT NULL)";

struct Kept {
    std::int64_t through = 0; // the last row summed up (0: none)
    QString hash;
    Summary summary;
};

bool hasSummary(Connection& connection) {
    return !schemaText(connection, "table", "historique_resume").empty();
}

Kept summed(Connection& connection) {
    Kept kept;
    if (!hasSummary(connection))
        return kept;
    sqlite3_stmt* statement =
        connection.prepare("SELECT jusqu_a, empreinte, moment, modifications, suppressions, "
                           "retablissements FROM historique_resume WHERE id = 1");
    if (sqlite3_step(statement) == SQLITE_ROW) {
        kept.through = sqlite3_column_int64(statement, 0);
        kept.hash = text(statement, 1);
        kept.summary.until = text(statement, 2);
        kept.summary.changes = sqlite3_column_int64(statement, 3);
        kept.summary.deletions = sqlite3_column_int64(statement, 4);
        kept.summary.restorations = sqlite3_column_int64(statement, 5);
    }
    sqlite3_reset(statement);
    return kept;
}

// Every row not sealed yet gets its hash, in id order.
void seal(Connection& connection) {
    sqlite3_stmt* statement = connection.prepare(std::string("SELECT id, ") + kChainedText +
                                                 " FROM historique WHERE empreinte IS NULL ORDER BY id");
    std::vector<std::pair<std::int64_t, QString>> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_int64(statement, 0), text(statement, 1));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection.fail("historique");
    if (rows.empty())
        return;
    // The row before, else the last one summed up (see sumUpOldRows), else none.
    QString previous = hashBefore(connection, rows.front().first);
    if (previous.isEmpty())
        previous = summed(connection).hash;
    for (const auto& [row, contents] : rows) {
        previous = chained(previous, contents);
        connection.execute("UPDATE historique SET empreinte = ? WHERE id = ?", {previous, row});
    }
}

bool hasTable(Connection& connection) {
    return !schemaText(connection, "table", kTable).empty();
}

// The columns the triggers and this program write, whatever else the table has.
bool hasOurColumns(Connection& connection) {
    std::set<std::string> columns;
    sqlite3_stmt* statement = connection.prepare("SELECT name FROM pragma_table_info('historique')");
    while (sqlite3_step(statement) == SQLITE_ROW)
        columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_reset(statement);
    for (const char* needed : {"id", "ligne", "sorte", "libelle", "quantite", "prix", "date", "type",
                               "quantite_minimale", "moment", "poste", "compte", "empreinte"})
        if (!columns.contains(needed))
            return false;
    return true;
}

std::mutex& writerLock() {
    static std::mutex lock;
    return lock;
}

std::atomic<int>& heldKeptMonths() {
    static std::atomic<int> months = kDefaultKeptMonths;
    return months;
}

Writer& heldWriter() {
    static Writer held = defaultWriter();
    return held;
}

// A line's columns read from `statement` from `first` on (libelle, quantite, prix, date, type,
// quantite_minimale), as far as they read.
Article lineAt(sqlite3_stmt* statement, int first) {
    Article line;
    line.libelle = text(statement, first);
    line.quantite = sqlite3_column_int64(statement, first + 1);
    line.prix = sqlite3_column_double(statement, first + 2);
    if (const auto date = LocalDateTime::parseIso(text(statement, first + 3).toStdString()))
        line.date = *date;
    line.type = sqlite3_column_int64(statement, first + 4);
    line.quantite_minimale = sqlite3_column_int64(statement, first + 5);
    return line;
}
} // namespace

void setKeptMonths(int months) {
    heldKeptMonths() = std::max(1, months);
}

int keptMonths() {
    return heldKeptMonths();
}

namespace {
// The rows older than the months kept go into the summary, while the chain up to them holds.
void sumUpOldRows(Connection& connection) {
    // Day by day: every row of the first day kept stays.
    const QString cutoff = Clock::current().now().date().addMonths(-keptMonths()).toString(Qt::ISODate);
    // The rows before the first one to keep (or not sealed yet), in id order.
    sqlite3_stmt* bound = connection.prepare(
        "SELECT coalesce((SELECT min(id) FROM historique WHERE moment >= ? OR empreinte IS NULL), "
        "(SELECT coalesce(max(id), 0) + 1 FROM historique)) - 1");
    connection.bind(bound, {cutoff});
    std::int64_t last = 0;
    if (sqlite3_step(bound) == SQLITE_ROW)
        last = sqlite3_column_int64(bound, 0);
    sqlite3_reset(bound);
    const Kept kept = summed(connection);
    if (last <= kept.through)
        return;
    const Integrity integrity = check(connection);
    if (!integrity.whole && integrity.brokenFrom && *integrity.brokenFrom <= last)
        return; // the rows that show where the history was changed stay
    sqlite3_stmt* counting = connection.prepare(
        "SELECT sum(sorte = ?), sum(sorte = ?), sum(sorte = ?), (SELECT empreinte FROM historique "
        "WHERE id = ?), (SELECT moment FROM historique WHERE id = ?) FROM historique WHERE id <= ?");
    connection.bind(counting, {QString::fromLatin1(kChanged), QString::fromLatin1(kDeleted),
                               QString::fromUtf8(kRestored), last, last, last});
    Kept now = kept;
    if (sqlite3_step(counting) == SQLITE_ROW) {
        now.summary.changes += sqlite3_column_int64(counting, 0);
        now.summary.deletions += sqlite3_column_int64(counting, 1);
        now.summary.restorations += sqlite3_column_int64(counting, 2);
        now.hash = text(counting, 3);
        now.summary.until = text(counting, 4);
    }
    sqlite3_reset(counting);
    connection.execute(
        "INSERT OR REPLACE INTO historique_resume (id, jusqu_a, empreinte, moment, modifications, "
        "suppressions, retablissements) VALUES (1, ?, ?, ?, ?, ?, ?)",
        {last, now.hash, now.summary.until, now.summary.changes, now.summary.deletions,
         now.summary.restorations});
    connection.execute("DELETE FROM historique WHERE id <= ?", {last});
}
} // namespace

Writer defaultWriter() {
    Writer writer;
    writer.till = QHostInfo::localHostName();
    // The account's name as the system gives it (USERNAME on Windows); the home folder's name when
    // no variable says it (a program started without a login's environment).
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"})
        if (writer.account.isEmpty())
            writer.account = qEnvironmentVariable(variable);
    if (writer.account.isEmpty())
        writer.account = QDir::home().dirName();
    return writer;
}

void setWriter(const Writer& writer) {
    const std::lock_guard lock(writerLock());
    heldWriter() = writer;
}

Writer writer() {
    const std::lock_guard lock(writerLock());
    return heldWriter();
}

void ensure(Connection& connection) {
    if (!hasTable(connection)) {
        connection.execute(kCreateTable);
    } else if (schemaText(connection, "table", kTable) != kCreateTable && !hasOurColumns(connection)) {
        // A table of that name another program made for its own use: left as it is, and no
        // history kept (the triggers would make every change fail on its columns).
        stopTracing(connection);
        return;
    }
    for (const Trigger& trigger : triggers())
        if (schemaText(connection, "trigger", trigger.name) != trigger.sql) {
            connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name);
            connection.execute(trigger.sql);
        }
    connection.execute(kCreateSummary);
    seal(connection);
    sumUpOldRows(connection);
    connection.traced = true;
}

void stopTracing(Connection& connection) {
    for (const Trigger& trigger : triggers())
        if (!schemaText(connection, "trigger", trigger.name).empty())
            connection.execute(std::string("DROP TRIGGER ") + trigger.name);
    connection.traced = false;
}

std::int64_t lastRow(Connection& connection) {
    sqlite3_stmt* statement = connection.prepare("SELECT coalesce(max(id), 0) FROM historique");
    std::int64_t last = 0;
    if (sqlite3_step(statement) == SQLITE_ROW)
        last = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return last;
}

void nameAndSeal(Connection& connection, std::int64_t after) {
    const Writer who = writer();
    // The moment as this program tells the time (the triggers have SQLite's clock).
    connection.execute(
        "UPDATE historique SET poste = ?, compte = ?, moment = ? WHERE id > ? AND empreinte IS NULL",
        {who.till, who.account, Clock::current().now().toIsoText(), after});
    seal(connection);
}

void noteRestored(Connection& connection, const Article& line) {
    const Writer who = writer();
    connection.execute("INSERT INTO historique (ligne, sorte, libelle, quantite, prix, date, type, "
                       "quantite_minimale, moment, "
                       "poste, compte) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {*line.id, QString::fromUtf8(kRestored), line.libelle, line.quantite, line.prix,
                        line.date.toIsoText(), line.type, line.quantite_minimale,
                        Clock::current().now().toIsoText(), who.till, who.account});
    seal(connection);
}

Integrity check(Connection& connection) {
    Integrity integrity;
    sqlite3_stmt* statement = connection.prepare(std::string("SELECT id, ") + kChainedText +
                                                 ", empreinte, moment FROM historique ORDER BY id");
    const Kept kept = summed(connection);
    QString previous = kept.hash;
    std::int64_t expectedId = kept.through + 1;
    std::optional<std::pair<std::int64_t, QString>> unsealed; // the first row not sealed yet
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::int64_t row = sqlite3_column_int64(statement, 0);
        const QString moment = text(statement, 3);
        // Ids follow each other from 1 (AUTOINCREMENT never gives one twice): a gap is a removed row.
        const bool removedBefore = row != expectedId;
        const bool sealed = sqlite3_column_type(statement, 2) != SQLITE_NULL;
        // Rows are sealed in order: one left unsealed before a sealed one lost its hash.
        const bool broken = removedBefore || (sealed && unsealed) ||
                            (sealed && text(statement, 2) != chained(previous, text(statement, 1)));
        if (broken) {
            integrity.whole = false;
            if (removedBefore && !unsealed) {
                integrity.brokenFrom = expectedId;
            } else if (unsealed) {
                integrity.brokenFrom = unsealed->first;
                integrity.brokenMoment = unsealed->second;
            } else {
                integrity.brokenFrom = row;
                integrity.brokenMoment = moment;
            }
            break;
        }
        if (sealed)
            previous = text(statement, 2);
        else if (!unsealed)
            unsealed = std::pair{row, moment};
        expectedId = row + 1;
    }
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        connection.fail("historique");
    // The last rows removed: the highest id ever given is kept apart by SQLite.
    if (integrity.whole) {
        sqlite3_stmt* sequence =
            connection.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'historique'");
        if (sqlite3_step(sequence) == SQLITE_ROW && sqlite3_column_int64(sequence, 0) >= expectedId) {
            integrity.whole = false;
            integrity.brokenFrom = expectedId;
        }
        sqlite3_reset(sequence);
    }
    return integrity;
}

Read read(Connection& connection, const Query& query) {
    Read result;
    if (!hasTable(connection) || !hasOurColumns(connection))
        return result; // none kept (another program's table of that name is not ours to read)
    result.traced = connection.traced;
    std::string sql =
        std::string("SELECT h.id, h.ligne, h.sorte, h.libelle, h.quantite, h.prix, h.date, h.type, "
                    "h.quantite_minimale, h.moment, h.poste, h.compte, a.id, a.libelle, a.quantite, "
                    "a.prix, a.date, a.type, a.quantite_minimale FROM historique h LEFT JOIN ") +
        ArticleSchema::kTable + " a ON a.id = h.ligne AND h.sorte = '" + kChanged + "' WHERE 1";
    std::vector<SqlValue> values;
    if (query.line) {
        sql += " AND h.ligne = ?";
        values.emplace_back(*query.line);
    }
    if (query.from) {
        sql += " AND h.moment >= ?";
        values.emplace_back(query.from->toString(Qt::ISODate));
    }
    if (query.to) {
        sql += " AND h.moment < ?";
        values.emplace_back(query.to->addDays(1).toString(Qt::ISODate));
    }
    if (query.till) {
        sql += " AND h.poste = ?";
        values.emplace_back(*query.till);
    }
    sql += " ORDER BY h.id DESC LIMIT " + std::to_string(kMostEntries + 1);
    sqlite3_stmt* statement = connection.prepare(sql);
    connection.bind(statement, values);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        Entry entry;
        entry.row = sqlite3_column_int64(statement, 0);
        entry.line = sqlite3_column_int64(statement, 1);
        entry.kind = text(statement, 2);
        entry.before = lineAt(statement, 3);
        entry.before.id = entry.line;
        entry.moment = text(statement, 9);
        entry.till = text(statement, 10);
        entry.account = text(statement, 11);
        if (sqlite3_column_type(statement, 12) != SQLITE_NULL) {
            entry.now = lineAt(statement, 13);
            entry.now->id = sqlite3_column_int64(statement, 12);
        }
        if (result.entries.size() == kMostEntries) {
            result.more = true;
            break;
        }
        result.entries.push_back(std::move(entry));
    }
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE && !result.more)
        connection.fail("historique");
    sqlite3_stmt* tills = connection.prepare("SELECT DISTINCT poste FROM historique ORDER BY poste");
    while (sqlite3_step(tills) == SQLITE_ROW)
        result.tills.push_back(text(tills, 0));
    sqlite3_reset(tills);
    result.integrity = check(connection);
    result.summary = summed(connection).summary;
    return result;
}
} // namespace ShopHistory
