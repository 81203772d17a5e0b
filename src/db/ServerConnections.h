#pragma once

#include "db/ServerConnection.h"

#include <QString>

#include <memory>

// The connections to servers, one per connection string, made on first use with the tables set up
// (server worker thread only). A connection that stopped working is made again.
std::shared_ptr<ServerConnection> serverConnection(const QString& connectionString);
// Closes every connection (tests, the end of the process).
void closeServerConnections();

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
