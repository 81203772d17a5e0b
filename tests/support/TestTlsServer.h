#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <optional>

// The PostgreSQL test cluster reached over TCP with TLS (BOUTIQUIER_TEST_PG_TLS, a connection
// string naming "localhost" and a port) and the certificate authority that signed its certificate
// (BOUTIQUIER_TEST_PG_CA), both set by the test command. Without them the test is skipped, or
// fails where the cluster is required (BOUTIQUIER_REQUIRE_PG): the caller returns when this gives
// nothing.
struct TestTlsServer {
    QString connection;
    QString authority; // the authority's file (PEM)
};

inline std::optional<TestTlsServer> testTlsServer() {
    TestTlsServer server{qEnvironmentVariable("BOUTIQUIER_TEST_PG_TLS"),
                         qEnvironmentVariable("BOUTIQUIER_TEST_PG_CA")};
    if (!server.connection.isEmpty() && !server.authority.isEmpty())
        return server;
    if (qEnvironmentVariableIsSet("BOUTIQUIER_REQUIRE_PG"))
        ADD_FAILURE()
            << "BOUTIQUIER_TEST_PG_TLS or BOUTIQUIER_TEST_PG_CA is not set: the test command starts the "
               "server";
    else
        [] { GTEST_SKIP() << "no server over TLS (BOUTIQUIER_TEST_PG_TLS): run scripts/test.sh"; }();
    return std::nullopt;
}
