#pragma once

#include "db/ServerConnection.h"

#include <QString>

#include <memory>

// The connections to servers, one per connection string, made on first use with the tables set up
// (server worker thread only). A connection that stopped working is made again.
std::shared_ptr<ServerConnection> serverConnection(const QString& connectionString);
// Closes every connection (tests, the end of the process).
void closeServerConnections();
