// The maintenance database's connection string: every parameter of the administrator's string kept
// as libpq reads it (key=value words with quotes and backslashes, or a URI), only the database
// replaced. No server needed.
#include "db/ServerDatabaseCreation.h"
#include "db/ServerConnection.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {
// What libpq reads in `connection`: each parameter given and its value.
std::map<std::string, std::string> readByLibpq(const QString& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.toStdString().c_str(), &error);
    std::map<std::string, std::string> read;
    if (!options) {
        ADD_FAILURE() << (error ? error : "") << " in " << connection.toStdString();
        PQfreemem(error);
        return read;
    }
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val)
            read[option->keyword] = option->val;
    PQconninfoFree(options);
    return read;
}
} // namespace

TEST(ServerDatabaseCreationTest, TheMaintenanceDatabaseKeepsEveryOtherParameter) {
    const char* const connections[] = {
        "host=serveur.lan port=5433 dbname=boutiques user=admin sslmode=verify-full sslrootcert=/etc/ca.crt",
        "host='/tmp/dossier avec espaces' user=admin",
        "dbname = 'la boutique' application_name='l\\'épicerie \\\\ du coin' options='-c a=b'",
        "postgresql://admin@serveur.lan:5433/boutiques?sslmode=require&connect_timeout=4",
    };
    for (const char* connection : connections) {
        SCOPED_TRACE(connection);
        std::map<std::string, std::string> expected = readByLibpq(QString::fromUtf8(connection));
        expected["dbname"] = "postgres";
        EXPECT_EQ(readByLibpq(maintenanceConnectionString(QString::fromUtf8(connection))), expected);
    }
}

TEST(ServerDatabaseCreationTest, AStringThatDoesNotReadIsSaidSo) {
    try {
        maintenanceConnectionString(QStringLiteral("host='jamais fermé"));
        ADD_FAILURE() << "read";
    } catch (const ServerError& error) {
        EXPECT_EQ(error.sqlState(), "22023");
        EXPECT_NE(std::string(error.what()).find("illisible"), std::string::npos) << error.what();
    }
}
