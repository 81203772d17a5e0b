#include "db/Connection.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

Connection::~Connection() {
    close();
}

void Connection::fail(const std::string& context) const {
    std::string message = m_db ? sqlite3_errmsg(m_db) : "database is closed";
    if (!context.empty())
        message += " (" + context + ")";
    throw DatabaseError(message);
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
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_reset(statement);
        throw DatabaseError(message);
    }
    sqlite3_reset(statement);
    return sqlite3_changes64(m_db);
}

size_t Connection::rowCountHint(const std::string& sql) {
    if (auto it = m_rowCounts.find(sql); it != m_rowCounts.end())
        return it->second + it->second / 16 + 16;
    sqlite3_stmt* statement = nullptr;
    size_t rows = 0;
    // A failure here only means no hint: the query itself reports the error.
    if (m_db &&
        sqlite3_prepare_v2(m_db, "SELECT max(rowid) FROM articles", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        rows = static_cast<size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(statement, 0)));
    sqlite3_finalize(statement);
    return std::min<size_t>(rows, 50'000'000);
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

ConnectionFactory& ConnectionFactory::instance() {
    static ConnectionFactory factory;
    return factory;
}

ConnectionPtr ConnectionFactory::find(const QString& path) const {
    const auto it = m_connections.find(path);
    return it == m_connections.end() ? nullptr : it->second;
}

ConnectionPtr ConnectionFactory::open(const QString& path) {
    if (ConnectionPtr existing = find(path))
        return existing;
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    // One thread uses each connection: SQLite need not lock around every call.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionPtr connection(new Connection(path, db));
    if (rc != SQLITE_OK)
        connection->fail("open " + path.toStdString());
    try {
        connection->execute("BEGIN EXCLUSIVE");
        try {
            sqlite3_stmt* statement = connection->prepare("PRAGMA user_version");
            if (sqlite3_step(statement) != SQLITE_ROW)
                connection->fail("PRAGMA user_version");
            const int version = sqlite3_column_int(statement, 0);
            sqlite3_reset(statement);
            if (version == 0)
                connection->execute(kCreateArticlesTable);
            if (version != kSchemaVersion)
                connection->execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
            connection->execute("COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(connection->handle()))
                sqlite3_exec(connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        connection->close();
        throw;
    }
    m_connections.emplace(path, connection);
    return connection;
}

void ConnectionFactory::close(const QString& path) {
    const auto it = m_connections.find(path);
    if (it == m_connections.end())
        return;
    it->second->close();
    m_connections.erase(it);
}

void ConnectionFactory::closeAll() {
    for (auto& entry : m_connections)
        entry.second->close();
    m_connections.clear();
}
