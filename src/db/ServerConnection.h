#pragma once

#include "db/Connection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

// An error from the server, or the server out of reach, said in French (libpq's and the server's
// own texts, in English, go to the log). A refusal of the server carries its SQLSTATE and, for a
// broken constraint, the constraint's name.
class ServerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    ServerError(const std::string& text, std::string sqlState, std::string constraint = {})
        : std::runtime_error(text), m_sqlState(std::move(sqlState)), m_constraint(std::move(constraint)) {}

    // Five characters from the server ("23505"), empty for a link lost or a server out of reach.
    const std::string& sqlState() const { return m_sqlState; }
    const std::string& constraint() const { return m_constraint; }
    // What trying the same statement again may cure: the link (class 08), a
    // serialization failure, a deadlock, a lock not had in time, a server shutting down or
    // starting, a statement cancelled.
    bool isTransient() const;
    // A connection that will not work until someone changes something (the connection string,
    // the account, its password, the database): not a server away.
    bool isSetUpFault() const;

  private:
    std::string m_sqlState;
    std::string m_constraint;
};

// The user's words for a server's refusal of class `sqlState`, the server's own `message` (logged
// beside it) used only for a refusal a trigger wrote on purpose (RAISE).
QString serverRefusalText(const std::string& sqlState, const std::string& constraint,
                          const std::string& message);
// The user's words for a connection libpq could not make, from its `message`, and the SQLSTATE the
// server would give that failure ("28000" an account or password refused, or the encrypted link
// refused: a server without it, a certificate its kept authority did not sign, made for another
// name or out of date, no authority kept — each said with what to do; "3D000" a database or an
// account unknown, "22023" a connection string that does not read, "08001" otherwise). The first
// three are set-up faults (ServerError::isSetUpFault), never tried again at once.
struct ConnectionFailure {
    QString text;
    std::string sqlState;
};
ConnectionFailure connectionFailure(const std::string& message);

// The server sent nothing for ServerConnection::readLimitMs(): the link is taken as lost (a cable
// pulled, a router gone quiet). Not retried at once: the user would wait as long again.
class ServerSilentError final : public ServerError {
  public:
    using ServerError::ServerError;
};

// The rows a statement gave, in text form; freed with the object.
class ServerResult final {
  public:
    explicit ServerResult(pg_result* result) : m_result(result) {}
    ServerResult(ServerResult&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    ServerResult& operator=(ServerResult&&) = delete;
    ServerResult(const ServerResult&) = delete;
    ~ServerResult();

    int rows() const;
    // The column's position, or -1.
    int column(const char* name) const;
    bool isNull(int row, int column) const;
    std::string_view text(int row, int column) const;
    // The texts of `column` in every row.
    std::vector<QString> texts(int column) const;
    std::int64_t integer(int row, int column) const;
    double real(int row, int column) const;
    // The number of rows an INSERT, UPDATE or DELETE changed.
    std::int64_t changedRows() const;

  private:
    friend class ServerConnection;
    pg_result* m_result;
};

// A text as an element of a PostgreSQL array literal: quoted, with '"' and '\\' escaped.
QString serverArrayElement(QString text);
// Texts as one bound value of type text[] (an array literal, each element quoted).
QString serverTextArray(const std::vector<QString>& texts);

// Throws ServerError (in French, what to do) when `connectionString` holds a password: one kept in
// the preferences in clear is never used.
void refusePasswordIn(const QString& connectionString);

// One connection to a PostgreSQL server through libpq. Only the server worker thread touches it.
// Every value is sent as a bound parameter.
class ServerConnection final {
  public:
    // Connects with a libpq connection string ("host=… dbname=… user=…"); throws ServerError. The
    // password, when the server asks for one, is `password` if given, else libpq's password file's.
    explicit ServerConnection(const QString& connectionString, const QString& password = {});
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    ServerResult query(const std::string& sql, const std::vector<SqlValue>& values = {});
    std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Runs `copy` ("COPY … FROM STDIN") with the rows `rows` gives, `rowCount` of them, in COPY's
    // text form: each row its values (bound as for a statement: none, a number, a text) split by
    // tabs. Gives the number of rows the server took; throws ServerError as a statement does.
    using CopyRow = std::function<void(std::size_t row, std::vector<SqlValue>& values)>;
    std::int64_t copyIn(const std::string& copy, std::size_t rowCount, const CopyRow& rows);
    pg_conn* handle() const { return m_connection; }
    // The account the connection logged in with (no round trip: libpq knows it).
    QString account() const;
    // Whether the connection still works (false after the server went away). Between statements
    // it also reads what the server may have sent meanwhile: a server restarted since the last
    // statement has closed the link, and the connection says so before it is used.
    bool isUsable();

    // How long a statement may wait without a byte from the server (kReadLimitMs; tests shorten
    // it). TCP keepalives find a dead link on their own while nothing is asked.
    static constexpr int kReadLimitMs = 15'000;
    // Ends the open transaction without its changes when the connection still works; never throws.
    void rollBack() noexcept;
    // Not to be used again (isUsable() says false from now on).
    void abandon() { m_broken = true; }
    // Whether a statement was given up for the server's silence.
    bool wentSilent() const { return m_silent; }
    // The account has more than a till's rights on the tables (see ServerRights), as found when
    // the tables were checked.
    bool ownerRights = false;
    // The account is the shop owner's login account (see ServerRights::AccountRights).
    bool ownersAccount = false;
    // The server keeps the keys of deleted lines (ServerChanges): asked once, when an insert first
    // needs it (a server prepared by the former version keeps them once its owner connected again).
    std::optional<bool> deletionsKeepKeys;
    static int readLimitMs();
    static void setReadLimitMs(int milliseconds);

    // The application name this program's connections carry, the till's name after it: the
    // server's history names the till by it (see ServerHistory).
    static constexpr const char* kApplicationPrefix = "Boutiquier: ";
    // The application name follows the till's name when it changed since the connection was made.
    void nameTill();

  private:
    [[noreturn]] void fail(const std::string& context) const;
    // Throws when the link was lost before: a statement is not even sent.
    void ensureUsable() const;
    // Waits until the server's answer is in, no longer than the read limit between two bytes.
    void waitWhileBusy();
    // Waits for the statement's results, no longer than the read limit between two bytes.
    pg_result* awaitResult();
    // `result` when it says the statement went through; else its error thrown (a link gone: "le
    // serveur ne répond plus"; the server's refusal with its message).
    ServerResult checked(ServerResult result) const;
    pg_conn* m_connection = nullptr;
    bool m_broken = false;
    bool m_silent = false;
    QString m_till; // the till's name the application name carries
};

// Runs `work` in one transaction: committed when it returns, rolled back when it throws.
template <typename Work> auto inTransaction(ServerConnection& connection, Work&& work) {
    return inTransaction(connection, "BEGIN", std::forward<Work>(work));
}
