#include "db/Connection.h"

#include "model/Article.h"
#include "model/LabelFolding.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

Connection::~Connection() {
    close();
}

std::string describeSqliteError(int code, const std::string& detail) {
    std::string french;
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        french = QCoreApplication::translate(
                     "Connection",
                     "La base de la boutique est verrouillée par un autre programme depuis plus de %1 s. "
                     "Fermez-le puis réessayez.")
                     .arg(kBusyTimeoutMs / 1000)
                     .toStdString();
        break;
    case SQLITE_FULL:
        french = QCoreApplication::translate("Connection", "Espace disque insuffisant.").toStdString();
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        french = QCoreApplication::translate("Connection",
                                             "Le fichier de la base ne peut pas être ouvert en écriture.")
                     .toStdString();
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        french =
            QCoreApplication::translate("Connection", "Le fichier de la base est endommagé.").toStdString();
        break;
    case SQLITE_IOERR:
        french = QCoreApplication::translate("Connection", "Erreur de lecture ou d'écriture sur le disque.")
                     .toStdString();
        break;
    default:
        return detail;
    }
    return french + " (" + detail + ")";
}

void Connection::fail(const std::string& context) const {
    std::string message = m_db ? sqlite3_errmsg(m_db)
                               : QCoreApplication::translate(
                                     "Connection", "la base de la boutique a été fermée pendant l'opération "
                                                   "(restauration ou déplacement de la boutique) : réessayez")
                                     .toStdString();
    if (!context.empty())
        message += " (" + context + ")";
    throw DatabaseError(m_db ? describeSqliteError(sqlite3_extended_errcode(m_db), message) : message);
}

sqlite3_stmt* Connection::prepare(const std::string& sql) {
    if (!m_db)
        fail(sql);
    if (auto it = m_statements.find(sql); it != m_statements.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK)
        fail(sql);
    m_statements.emplace(sql, statement);
    return statement;
}

void Connection::bind(sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
    int index = 1;
    for (const SqlValue& value : values) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::monostate>(value)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else {
            const QByteArray utf8 = std::get<QString>(value).toUtf8();
            rc = sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail("bind");
        ++index;
    }
}

std::int64_t Connection::execute(const std::string& sql, const std::vector<SqlValue>& values) {
    sqlite3_stmt* statement = prepare(sql);
    bind(statement, values);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const std::string message = describeSqliteError(sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db));
        sqlite3_reset(statement);
        throw DatabaseError(message);
    }
    sqlite3_reset(statement);
    return sqlite3_changes64(m_db);
}

size_t Connection::rowCountHint(const std::string& sql, const char* table) {
    if (auto it = m_rowCounts.find(sql); it != m_rowCounts.end())
        return it->second + it->second / 16 + 16;
    if (auto it = m_tableRows.find(table); it != m_tableRows.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    size_t rows = 0;
    // The number of lines, never the highest id: one line numbered 40,000,000 must not reserve
    // room for forty million. A failure here only means no hint: the query reports the error.
    if (m_db &&
        sqlite3_prepare_v2(m_db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        rows = static_cast<size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(statement, 0)));
    sqlite3_finalize(statement);
    return rows;
}

void Connection::rollBack() noexcept {
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Connection::close() {
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second);
    m_statements.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

namespace {
// The sum of a label's quantities that never fails: SQLite's SUM stops the whole query with
// "integer overflow" when one label passes the 64-bit range. Here such a label gives the nearest
// bound (kQuantityOverflow…) and every other label is still read. A value that is not a whole
// number makes the sum a real number, as SUM does; the reader then refuses that row alone.
struct StockSum {
    sqlite3_int64 sum = 0;
    double approximate = 0.0;
    bool overflow = false;
    bool notWhole = false;
    bool any = false;
};

void stockSumStep(sqlite3_context* context, int, sqlite3_value** values) {
    auto* state = static_cast<StockSum*>(sqlite3_aggregate_context(context, sizeof(StockSum)));
    if (!state)
        return;
    sqlite3_value* value = values[0];
    const int type = sqlite3_value_numeric_type(value);
    state->any = true;
    // A line without a quantity (another program's table may allow it) cannot be counted: the sum
    // is no whole number, and its label is shown as unreadable instead of without the line.
    if (type != SQLITE_INTEGER) {
        state->notWhole = true;
        state->approximate += sqlite3_value_double(value);
        return;
    }
    const sqlite3_int64 added = sqlite3_value_int64(value);
    state->approximate += static_cast<double>(added);
    if (state->overflow)
        return;
    // Checked before adding (the standard way, for every compiler): a signed overflow is undefined.
    if ((added > 0 && state->sum > std::numeric_limits<sqlite3_int64>::max() - added) ||
        (added < 0 && state->sum < std::numeric_limits<sqlite3_int64>::min() - added))
        state->overflow = true;
    else
        state->sum += added;
}

void stockSumFinal(sqlite3_context* context) {
    auto* state = static_cast<StockSum*>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->any)
        sqlite3_result_null(context);
    else if (state->notWhole)
        sqlite3_result_double(context, state->approximate);
    else if (state->overflow)
        sqlite3_result_int64(context, state->approximate > 0 ? kQuantityOverflowHigh : kQuantityOverflowLow);
    else
        sqlite3_result_int64(context, state->sum);
}
} // namespace

namespace {
// labelIdentity of a label, for the statements of this connection alone (see ArticleSchema's
// inventory identities). Labels repeat over many lines: each text is folded once.
struct IdentityCache {
    std::unordered_map<std::string, std::string> identities;
};

void labelIdentityFunction(sqlite3_context* context, int, sqlite3_value** values) {
    auto* cache = static_cast<IdentityCache*>(sqlite3_user_data(context));
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    std::string label(text, static_cast<size_t>(sqlite3_value_bytes(values[0])));
    auto found = cache->identities.find(label);
    if (found == cache->identities.end()) {
        if (cache->identities.size() > 200'000)
            cache->identities.clear();
        const QByteArray identity = labelIdentity(QString::fromStdString(label)).toUtf8();
        found = cache->identities.emplace(std::move(label), identity.toStdString()).first;
    }
    sqlite3_result_text(context, found->second.data(), static_cast<int>(found->second.size()),
                        SQLITE_TRANSIENT);
}
} // namespace

void prepareConnection(sqlite3* db) {
    // Another program holding the file (a database browser, a backup tool) is waited for.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_create_function_v2(db, "somme_stock", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               stockSumStep, stockSumFinal, nullptr);
    sqlite3_create_function_v2(db, "libelle_identite", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               new IdentityCache, labelIdentityFunction, nullptr, nullptr,
                               [](void* cache) { delete static_cast<IdentityCache*>(cache); });
}

std::vector<QString> textColumn(Connection& connection, const std::string& sql) {
    sqlite3_stmt* statement = connection.prepare(sql);
    std::vector<QString> texts;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        if (sqlite3_column_type(statement, 0) == SQLITE_TEXT)
            texts.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                  sqlite3_column_bytes(statement, 0)));
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        connection.fail(sql);
    return texts;
}
