#include "db/LabelSums.h"

#include "db/ArticleSchema.h"
#include "db/Connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {
// Untyped columns: each value is kept as the lines give it, as the grouped read returns it.
// `dernier_id` is at least the highest id of the label's lines (never lower): a line added with a
// higher id comes last in the label's id order, so it is weighed against the kept row alone.
constexpr const char* kCreateTable =
    "CREATE TABLE sommes_par_libelle (libelle PRIMARY KEY, stock, lignes, dernier_id, "
    "quantite_minimale, prix, date, type, id)";

// A quantity the kept stock counts exactly: a whole number of at most 2^40 either way. With larger
// ones the sum in another order than the lines' could pass the 64-bit range where the grouped read's
// does not, or the other way round; such a label is summed from its lines, in their order.
std::string countedExactly(const std::string& quantity) {
    return "(typeof(" + quantity + ") = 'integer' AND " + quantity +
           " BETWEEN -1099511627776 AND 1099511627776)";
}

// The stock once `sign` `line`.quantite is counted in, or the marker 0.5.
std::string stockWith(const char* sign, const char* line) {
    const std::string quantity = std::string(line) + ".quantite";
    return "CASE WHEN " + countedExactly(quantity) + " THEN stock " + sign + " " + quantity + " ELSE 0.5 END";
}

// Takes the row that carries the largest minimum of `label` again from its lines (the first in id
// order, as MAX picks it in the grouped read), when `condition` holds for its row `s`. The line is
// found by a subquery of the row `s` that passed, so a label's lines are read only when the row is
// to be picked again (a subquery in FROM would be read for every write of the label: a millisecond
// for a label of thousands of lines).
std::string pickAgain(const char* label, const char* condition) {
    return std::string("INSERT OR REPLACE INTO sommes_par_libelle (libelle, stock, lignes, dernier_id, "
                       "quantite_minimale, prix, date, type, id) SELECT s.libelle, s.stock, s.lignes, "
                       "s.dernier_id, a.quantite_minimale, a.prix, a.date, a.type, a.id FROM "
                       "sommes_par_libelle s JOIN ") +
           ArticleSchema::kTable + " a ON a.id = (SELECT id FROM (SELECT MAX(quantite_minimale), id FROM " +
           ArticleSchema::kTable + " WHERE libelle = s.libelle)) WHERE s.libelle = " + label + " AND " +
           condition + ";";
}

// The assignments that take `columns` from `line` when `condition` holds, else keep them.
std::string takeWhen(const std::string& condition, const std::string& line,
                     std::initializer_list<const char*> columns) {
    std::string sql;
    for (const char* column : columns)
        sql += std::string(", ") + column + " = CASE WHEN " + condition + " THEN " + line + "." + column +
               " ELSE " + column + " END";
    return sql;
}

// A line counted into its label's row (made when missing); the line is weighed against the kept
// row when it comes last in id order, else the row is picked again from the lines.
std::string addLine(const char* line) {
    const std::string l = line;
    const std::string takes = "(lignes = 0 OR (" + l + ".id > dernier_id AND (quantite_minimale IS NULL OR " +
                              l + ".quantite_minimale > quantite_minimale)))";
    std::string sql =
        "INSERT OR IGNORE INTO sommes_par_libelle (libelle, stock, lignes, dernier_id) VALUES (" + l +
        ".libelle, 0, 0, 0);";
    sql += pickAgain((l + ".libelle").c_str(), ("s.lignes > 0 AND s.dernier_id >= " + l + ".id").c_str());
    sql += "UPDATE sommes_par_libelle SET stock = " + stockWith("+", line) +
           ", lignes = lignes + 1, dernier_id = max(dernier_id, " + l + ".id)";
    sql += takeWhen(takes, l, {"quantite_minimale", "prix", "date", "type", "id"});
    sql += " WHERE libelle = " + l + ".libelle;";
    return sql;
}

// A line taken out of its label's row (the row goes with its last line).
std::string removeLine(const char* line) {
    const std::string l = line;
    return "UPDATE sommes_par_libelle SET stock = " + stockWith("-", line) +
           ", lignes = lignes - 1 WHERE libelle = " + l + ".libelle;" +
           "DELETE FROM sommes_par_libelle WHERE libelle = " + l + ".libelle AND lignes <= 0;";
}

// A change that keeps the line's label, id and minimum moves the stock alone (and the kept
// row's price, date and kind when it is that line): the row picked stays the same.
constexpr const char* kSameRow =
    "old.libelle IS new.libelle AND old.id = new.id AND old.quantite_minimale IS new.quantite_minimale";

struct Trigger {
    const char* name;
    std::string sql;
};

// A trigger of the lines' table: after `event`, when `condition` holds (always when empty).
Trigger trigger(const char* name, const char* event, const std::string& condition, const std::string& body) {
    return {name, std::string("CREATE TRIGGER ") + name + " AFTER " + event + " ON " + ArticleSchema::kTable +
                      (condition.empty() ? "" : " WHEN " + condition) + " BEGIN " + body + " END"};
}

std::array<Trigger, 4> triggers() {
    return {
        trigger("sommes_ajout", "INSERT", {}, addLine("new")),
        trigger("sommes_retrait", "DELETE", {},
                removeLine("old") + pickAgain("old.libelle", "s.id = old.id")),
        trigger("sommes_changement_simple", "UPDATE", kSameRow,
                "UPDATE sommes_par_libelle SET stock = CASE WHEN " + countedExactly("old.quantite") +
                    " AND " + countedExactly("new.quantite") +
                    " THEN stock - old.quantite + new.quantite ELSE 0.5 END" +
                    takeWhen("id = new.id", "new", {"quantite_minimale", "prix", "date", "type"}) +
                    " WHERE libelle = new.libelle;"),
        trigger("sommes_changement", "UPDATE", std::string("NOT (") + kSameRow + ")",
                removeLine("old") + addLine("new") +
                    pickAgain("old.libelle", "old.libelle IS NOT new.libelle") +
                    pickAgain("new.libelle", "1")),
    };
}

// The one text `sql` gives, or an empty one when it gives no row.
std::string single(Connection& connection, const std::string& sql, const std::vector<SqlValue>& values = {}) {
    sqlite3_stmt* statement = connection.prepare(sql);
    connection.bind(statement, values);
    std::string text;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        text.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        connection.fail(sql);
    return text;
}

std::string schemaText(Connection& connection, const char* type, const char* name) {
    return single(connection, "SELECT sql FROM sqlite_master WHERE type = ? AND name = ?",
                  {QString::fromLatin1(type), QString::fromLatin1(name)});
}
} // namespace

namespace LabelSums {
bool ensure(Connection& connection) {
    bool refill = false;
    if (schemaText(connection, "table", kTable) != kCreateTable) {
        connection.execute(std::string("DROP TABLE IF EXISTS ") + kTable);
        connection.execute(kCreateTable);
        refill = true;
    }
    for (const Trigger& trigger : triggers())
        if (schemaText(connection, "trigger", trigger.name) != trigger.sql) {
            connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name);
            connection.execute(trigger.sql);
            refill = true;
        }
    // The lines counted once: the check, and the first hint of the lists' reads.
    const std::int64_t lines =
        std::stoll(single(connection, std::string("SELECT count(*) FROM ") + ArticleSchema::kTable));
    connection.setTableRowCount(ArticleSchema::kTable, static_cast<size_t>(lines));
    if (!refill)
        refill = single(connection, std::string("SELECT total(lignes) = ? FROM ") + kTable, {lines}) != "1";
    if (!refill)
        return false;
    connection.execute(std::string("DELETE FROM ") + kTable);
    // The rows of the grouped read, the stock exact or the marker. (The exactness is a SUM: a MIN
    // beside the MAX would leave the bare columns to no line in particular.)
    connection.execute(
        std::string("INSERT INTO sommes_par_libelle (libelle, stock, lignes, dernier_id, "
                    "quantite_minimale, prix, date, type, id) SELECT libelle, CASE WHEN exact THEN "
                    "quantite ELSE 0.5 END, lignes, (SELECT coalesce(max(id), 0) FROM ") +
        ArticleSchema::kTable + "), quantite_minimale, prix, date, type, " + ArticleSchema::kOrderIdColumn +
        " FROM (SELECT " + ArticleSchema::kLabelRow + ", COUNT(*) AS lignes, SUM(NOT " +
        countedExactly("quantite") + ") = 0 AS exact FROM " + ArticleSchema::kTable +
        " NOT INDEXED GROUP BY libelle)");
    return true;
}

bool isInPlace(Connection& connection) {
    if (schemaText(connection, "table", kTable) != kCreateTable ||
        single(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                           "('articles_libelle', 'articles_inventaire')") != "2")
        return false;
    for (const Trigger& trigger : triggers())
        if (schemaText(connection, "trigger", trigger.name) != trigger.sql)
            return false;
    return true;
}

void ensureWithIndexes(Connection& connection) {
    connection.execute(ArticleSchema::kCreateLabelIndex);
    connection.execute(ArticleSchema::kCreateInventoryIndex);
    ensure(connection);
}

void complete(Connection& connection) {
    if (!connection.labelSumsDeferred)
        return;
    if (sqlite3_get_autocommit(connection.handle()))
        inTransaction(connection, "BEGIN IMMEDIATE", [&] { ensureWithIndexes(connection); });
    else
        ensureWithIndexes(connection);
    connection.labelSumsDeferred = false;
}

std::string previewStatement(std::size_t rows) {
    // The newest lines read backwards from the end of the table, a few thousand at most: the
    // labels they carry, each with its newest line.
    const std::string newest = std::to_string(std::max<std::size_t>(rows * 20, 10000));
    return std::string("SELECT libelle, 0 AS quantite, prix, quantite_minimale, date, type, id AS ") +
           ArticleSchema::kOrderIdColumn + " FROM " + ArticleSchema::kTable +
           " WHERE id IN (SELECT max(id) FROM (SELECT id, libelle FROM " + ArticleSchema::kTable +
           " ORDER BY id DESC LIMIT " + newest + ") GROUP BY libelle) ORDER BY id DESC LIMIT " +
           std::to_string(rows);
}

void setAsideForBulkWrite(Connection& connection) {
    for (const Trigger& trigger : triggers())
        connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name);
}

std::string perLabelStatement(bool criticalOnly) {
    // The kept rows, and those of lines without a label (another program's) whatever their stock,
    // so that they are counted as unreadable rather than left out.
    std::string sql =
        "SELECT libelle, stock AS quantite, prix, quantite_minimale, date, type, id AS id_ordre "
        "FROM sommes_par_libelle WHERE (typeof(stock) = 'integer' OR libelle IS NULL)";
    if (criticalOnly)
        sql += " AND stock <= quantite_minimale";
    // The labels whose stock is not kept exactly, summed from their lines as the grouped read does.
    sql += " UNION ALL SELECT " + ArticleSchema::kLabelRow + " FROM " + ArticleSchema::kTable +
           " WHERE libelle IN (SELECT libelle FROM sommes_par_libelle WHERE typeof(stock) <> 'integer') "
           "GROUP BY libelle";
    if (criticalOnly)
        sql += std::string(" HAVING ") + ArticleSchema::kLabelIsCritical;
    return sql + " ORDER BY id_ordre DESC";
}
} // namespace LabelSums
