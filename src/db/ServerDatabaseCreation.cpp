#include "db/ServerDatabaseCreation.h"

#include "db/ServerConnection.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <memory>
#include <string>

namespace {
constexpr const char* kMaintenanceDatabase = "postgres";

// A value of a key=value connection string: quoted, its quotes and backslashes escaped.
std::string quotedValue(const char* value) {
    std::string quoted = "'";
    for (const char* c = value; *c; ++c) {
        if (*c == '\'' || *c == '\\')
            quoted += '\\';
        quoted += *c;
    }
    return quoted + "'";
}

struct ParsedOptions {
    explicit ParsedOptions(const std::string& text) : options(PQconninfoParse(text.c_str(), &error)) {}
    ~ParsedOptions() {
        if (options)
            PQconninfoFree(options);
        if (error)
            PQfreemem(error);
    }
    ParsedOptions(const ParsedOptions&) = delete;
    ParsedOptions& operator=(const ParsedOptions&) = delete;
    char* error = nullptr;
    PQconninfoOption* options;
};

// The database `connectionString` names, or an empty text when it names none.
QString databaseNamedBy(const QString& connectionString) {
    const ParsedOptions parsed(connectionString.toStdString());
    for (const PQconninfoOption* option = parsed.options; option && option->keyword; ++option)
        if (std::string(option->keyword) == "dbname" && option->val && *option->val)
            return QString::fromUtf8(option->val);
    return {};
}
} // namespace

QString maintenanceConnectionString(const QString& connectionString) {
    const ParsedOptions parsed(connectionString.toStdString());
    if (!parsed.options)
        throw ServerError(
            QCoreApplication::translate("ServerDatabaseCreation", "la chaîne de connexion est illisible : %1")
                .arg(QString::fromUtf8(parsed.error ? parsed.error : "").trimmed())
                .toStdString(),
            "22023");
    std::string text;
    for (const PQconninfoOption* option = parsed.options; option->keyword; ++option) {
        if (!option->val || std::string(option->keyword) == "dbname")
            continue;
        text += std::string(option->keyword) + "=" + quotedValue(option->val) + " ";
    }
    return QString::fromStdString(text + "dbname=" + kMaintenanceDatabase);
}

std::unique_ptr<ServerConnection>
connectMakingDatabase(const QString& connectionString, const std::function<void(const QString& name)>& made) {
    try {
        return std::make_unique<ServerConnection>(connectionString);
    } catch (const ServerError& missing) {
        // "3D000": a database or an account the server does not know. Only the maintenance
        // database tells them apart: an account it lets in exists.
        if (missing.sqlState() != "3D000")
            throw;
        std::unique_ptr<ServerConnection> maintenance;
        try {
            maintenance = std::make_unique<ServerConnection>(maintenanceConnectionString(connectionString));
        } catch (const ServerError& maintenanceRefused) {
            // Both reasons said: the administrator sees why the database could not be made either.
            throw ServerError(std::string(missing.what()) +
                                  QCoreApplication::translate(
                                      "ServerDatabaseCreation",
                                      " — et la base « postgres », d’où elle serait créée, refuse aussi : %1")
                                      .arg(QString::fromUtf8(maintenanceRefused.what()))
                                      .toStdString(),
                              missing.sqlState());
        }
        QString name = databaseNamedBy(connectionString);
        if (name.isEmpty()) // libpq's own default: the environment's, else the account's name
            name = qEnvironmentVariable("PGDATABASE");
        if (name.isEmpty())
            name = QString::fromUtf8(PQuser(maintenance->handle()));
        const bool exists =
            maintenance->query("SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = $1)", {name})
                .text(0, 0) == "t";
        if (exists)
            throw missing;
        // CREATE DATABASE takes no parameter and runs outside any function or transaction: its name
        // is quoted by libpq, in the connection's encoding.
        const QByteArray bytes = name.toUtf8();
        const std::unique_ptr<char, decltype(&PQfreemem)> quoted(
            PQescapeIdentifier(maintenance->handle(), bytes.constData(), static_cast<size_t>(bytes.size())),
            &PQfreemem);
        if (!quoted)
            throw missing;
        try {
            maintenance->execute(std::string("CREATE DATABASE ") + quoted.get());
            made(name);
        } catch (const ServerError& refused) {
            if (refused.sqlState() != "42P04") // made meanwhile by another step: used as it is
                throw;
        }
        maintenance.reset();
        return std::make_unique<ServerConnection>(connectionString);
    }
}
