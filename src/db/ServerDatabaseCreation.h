#pragma once

#include <QString>

#include <functional>
#include <memory>

class ServerConnection;

// The administrator's step may name a database the server does not hold yet: it is made, from the
// server's maintenance database, with the same account. Server worker thread only.

// `connectionString` (key=value words or a URI) with its database replaced by the maintenance
// database "postgres", every other parameter kept (host, port, user, sslmode…). Throws ServerError
// (22023) when it does not read.
QString maintenanceConnectionString(const QString& connectionString);
// A connection to the database `connectionString` names. When the server says that database does
// not exist and its account can reach the maintenance database, the database is made there first
// (CREATE DATABASE, its name quoted), `made` is told its name, and the connection is tried again.
// Any other failure, or a database that exists after all, throws the first ServerError.
std::unique_ptr<ServerConnection> connectMakingDatabase(const QString& connectionString,
                                                        const std::function<void(const QString& name)>& made);
