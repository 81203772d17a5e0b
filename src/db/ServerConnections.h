#pragma once

#include "db/ServerConnection.h"

#include <QString>

#include <memory>

// The connections to servers, one per connection string, made on first use with the tables set up
// (server worker thread only). A connection that stopped working is made again.
std::shared_ptr<ServerConnection> serverConnection(const QString& connectionString);
// Closes every connection (tests, the end of the process).
void closeServerConnections();

// The server could not be reached, or the link to it broke during the work: not a refusal of the
// server. A till works from its copy of the shop meanwhile.
class ServerAwayError final : public ServerError {
  public:
    using ServerError::ServerError;
};

// Runs `work` with the server's connection. When the connection turns out dead during it (a server
// restarted between the check and the statement), `work` runs once more on a new one: the user
// sees a failure only when the server is really away. A server gone silent is not asked again.
// For reads, and for writes that carry their save key (sent twice, stored once).
template <typename Work> auto withServerConnection(const QString& connectionString, Work work) {
    std::shared_ptr<ServerConnection> connection = serverConnection(connectionString);
    try {
        return work(connection);
    } catch (const ServerSilentError&) {
        throw;
    } catch (const ServerError&) {
        if (connection->isUsable())
            throw; // the server's own refusal, not the link
    }
    return work(serverConnection(connectionString));
}

// The same, a failure of the link (or of reaching the server) thrown as ServerAwayError.
template <typename Work> auto withServerConnectionOrAway(const QString& connectionString, Work work) {
    std::shared_ptr<ServerConnection> used;
    try {
        return withServerConnection(connectionString, [&](std::shared_ptr<ServerConnection> connection) {
            used = connection;
            return work(std::move(connection));
        });
    } catch (const ServerError& failure) {
        if (used && used->isUsable())
            throw; // the server's own refusal
        throw ServerAwayError(failure.what(), failure.sqlState());
    }
}
