#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <optional>

// The PostgreSQL test cluster's connection string (BOUTIQUIER_TEST_PG, set by the test command).
// Without it the test is skipped, or fails where the cluster is required (BOUTIQUIER_REQUIRE_PG):
// the caller returns when this gives nothing.
inline std::optional<QString> testServer() {
    const QString server = qEnvironmentVariable("BOUTIQUIER_TEST_PG");
    if (!server.isEmpty())
        return server;
    if (qEnvironmentVariableIsSet("BOUTIQUIER_REQUIRE_PG"))
        ADD_FAILURE() << "BOUTIQUIER_TEST_PG is not set: the test command starts the server";
    else
        [] { GTEST_SKIP() << "no server (BOUTIQUIER_TEST_PG): run scripts/test.sh"; }();
    return std::nullopt;
}
