#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An error reported by SQLite, with its message.
class DatabaseError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How long a statement waits for a lock that another program holds.
inline constexpr int kBusyTimeoutMs = 5000;

// A French description of an SQLite error code for the user, followed by SQLite's own message.
std::string describeSqliteError(int code, const std::string& detail);
// What every connection of the program gets: the lock wait and the "somme_stock" aggregate.
void prepareConnection(sqlite3* db);

using SqlValue = std::variant<std::monostate, std::int64_t, double, QString>;

// One open SQLite connection. Only the database worker thread touches it.
class Connection final {
  public:
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }

    // A prepared statement for `sql`, reset and cleared, kept for the next use.
    sqlite3_stmt* prepare(const std::string& sql);
    void bind(sqlite3_stmt* statement, const std::vector<SqlValue>& values);
    // Runs a statement that returns no rows and gives the number of changed rows.
    std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Ends the open transaction without its changes, if one is open; never throws.
    void rollBack() noexcept;
    void close();

    // How many rows to expect from a query: what it gave last time, else the number of rows of
    // `table` (a program's constant), the most it can give.
    size_t rowCountHint(const std::string& sql, const char* table);
    void setRowCountHint(const std::string& sql, size_t rows) { m_rowCounts[sql] = rows; }
    // The rows `table` was found to hold (when the file was opened): a query's first hint then
    // needs no count of its own.
    void setTableRowCount(const char* table, size_t rows) { m_tableRows[table] = rows; }

    [[noreturn]] void fail(const std::string& context = {}) const;

    // The file's data_version when this connection last made its inventory identities, none when
    // they are to be made again (ArticleQueries).
    std::optional<std::int64_t> inventoryIdentitiesVersion;
    // This program's changes and deletions on this connection are named in the file's history
    // (ShopHistory), a shop's file; a till's copy of a server shop keeps none.
    bool traced = false;
    // The label sums and the label indexes of a file another program made are still to be built
    // (LabelSums::complete): its plain lists are read meanwhile. Read on the user-interface thread.
    std::atomic<bool> labelSumsDeferred = false;

  private:
    friend class ConnectionFactory;
    Connection(QString path, sqlite3* db) : m_path(std::move(path)), m_db(db) {}

    QString m_path;
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
    std::unordered_map<std::string, size_t> m_rowCounts;
    std::unordered_map<std::string, size_t> m_tableRows;
};

// The text of the first column of every row `sql` gives (rows whose value is not text left out).
std::vector<QString> textColumn(Connection& connection, const std::string& sql);

// Runs `work` in one transaction of `connection` (a shop file's or a server's) opened by `begin`
// ("BEGIN IMMEDIATE", "BEGIN EXCLUSIVE", "BEGIN"): committed when it returns; when it throws, the
// connection rolls back (never throwing) and the error goes on.
template <typename AnyConnection, typename Work>
auto inTransaction(AnyConnection& connection, const char* begin, Work&& work) {
    connection.execute(begin);
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            connection.execute("COMMIT");
        } else {
            auto result = work();
            connection.execute("COMMIT");
            return result;
        }
    } catch (...) {
        connection.rollBack();
        throw;
    }
}

using ConnectionPtr = std::shared_ptr<Connection>;
