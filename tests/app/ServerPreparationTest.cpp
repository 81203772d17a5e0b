// The administrator's one step, `boutiquier --preparer-serveur`, run as the real program on the test
// cluster: the database made when missing, the shop owner's login account made with the password
// given on the standard input (never sent in clear), able to make a till's account and give it a
// shop; made again, it asks nothing and changes nothing; what it says of pg_hba.conf and TLS. Each
// test has a database and accounts of its own (roles belong to the whole cluster), dropped at the
// end.
#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/ServerRights.h"
#include "support/TempSupportDir.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
class ServerPreparationTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        server = testServer().value_or(QString());
        const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
        database = QStringLiteral("boutiquier_preparee_") + suffix;
        // The cluster asks the members of boutiquier_mot_de_passe for their password
        // (scripts/pg-test-cluster.sh); the owner's account is made one below.
        owner = QStringLiteral("boutiquier_gerant_") + suffix;
        till = QStringLiteral("caisse_") + suffix;
    }
    void TearDown() override {
        if (!server.isEmpty()) {
            ServerConnection cluster(server);
            cluster.execute("DROP DATABASE IF EXISTS " + database.toStdString() + " WITH (FORCE)");
            cluster.execute("DROP ROLE IF EXISTS " + till.toStdString());
            cluster.execute("DROP ROLE IF EXISTS " + owner.toStdString());
        }
        TempSupportDir::TearDown();
    }

    struct Run {
        int status = -1;
        QString said; // the standard output, then the standard error
    };
    // The real program's step on `connection`, `input` written on its standard input (closed after).
    Run prepare(const QString& connection, const QByteArray& input, const QStringList& more = {}) const {
        QProcess program;
        program.start(QStringLiteral(BOUTIQUIER_PROGRAM),
                      QStringList{QStringLiteral("--preparer-serveur"), connection} + more);
        EXPECT_TRUE(program.waitForStarted(10000));
        program.write(input);
        program.closeWriteChannel();
        EXPECT_TRUE(program.waitForFinished(60000));
        return {program.exitCode(),
                QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError())};
    }
    Run prepareWithOwner(const QByteArray& input) const {
        return prepare(onDatabase(), input, {QStringLiteral("--compte-proprietaire"), owner});
    }
    QString onDatabase() const { return server + QStringLiteral(" dbname=") + database; }
    bool databaseExists() const {
        return ServerConnection(server)
                   .query("SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = $1)", {database})
                   .text(0, 0) == "t";
    }
    // What the cluster keeps of the owner's account: its password's verifier and its memberships.
    QString ownerAccountAsKept() const {
        ServerConnection cluster(server);
        QStringList kept;
        for (const char* sql :
             {"SELECT rolpassword FROM pg_authid WHERE rolname = $1",
              "SELECT r.rolname || ' ' || m.admin_option || ' ' || g.rolname FROM pg_auth_members m JOIN "
              "pg_roles r ON r.oid = m.roleid JOIN pg_roles g ON g.oid = m.grantor WHERE m.member = (SELECT "
              "oid FROM pg_roles WHERE rolname = $1) ORDER BY 1"})
            for (const QString& text : cluster.query(sql, {owner}).texts(0))
                kept << text;
        return kept.join(QStringLiteral(" ; "));
    }

    QString server, database, owner, till;
    const QByteArray password = "Épicerie du coin: 12'\\";
};
} // namespace

// On a database the server does not hold: it is made, then prepared; the owner's account is made
// with the password piped in, turned into a SCRAM verifier by the program (the step's session asks
// the server for md5 verifiers: a password sent in clear would be kept as one), logs in with it
// (and not with another), has the owner's rights (rows of every shop, no row-level security) and
// makes a till's account that is a till and nothing more.
TEST_F(ServerPreparationTest, MakesTheDatabaseAndTheOwnersAccountWhichMakesTills) {
    if (server.isEmpty())
        return;
    ASSERT_FALSE(databaseExists());
    const Run run = prepare(onDatabase() + QStringLiteral(" options='-c password_encryption=md5'"),
                            password + "\n", {QStringLiteral("--compte-proprietaire"), owner});
    ASSERT_EQ(run.status, 0) << run.said.toStdString();
    for (const QString& expected :
         {QStringLiteral("🆕 Base « %1 » créée").arg(database),
          QStringLiteral("Mot de passe du compte « %1 »").arg(owner),
          QStringLiteral("🆕 Compte « %1 » créé").arg(owner), QStringLiteral("✅ Serveur préparé")})
        EXPECT_TRUE(run.said.contains(expected)) << expected.toStdString() << "\n" << run.said.toStdString();
    EXPECT_FALSE(run.said.contains(QString::fromUtf8(password)));
    ASSERT_TRUE(databaseExists());

    ServerConnection cluster(server);
    EXPECT_TRUE(cluster.query("SELECT rolpassword FROM pg_authid WHERE rolname = $1", {owner})
                    .text(0, 0)
                    .starts_with("SCRAM-SHA-256$"));
    const ServerResult rights =
        cluster.query("SELECT pg_has_role($1, 'boutiquier_proprietaire', 'MEMBER')::text || pg_has_role($1, "
                      "'boutiquier_caisses', 'MEMBER WITH ADMIN OPTION')::text || rolcanlogin::text || "
                      "rolcreaterole::text FROM pg_roles WHERE rolname = $1",
                      {owner});
    EXPECT_EQ(rights.text(0, 0), "truetruetruetrue");

    // From now on the cluster asks this account for its password.
    cluster.execute("DO $$ BEGIN CREATE ROLE boutiquier_mot_de_passe NOLOGIN; EXCEPTION WHEN "
                    "duplicate_object OR unique_violation THEN NULL; END $$");
    cluster.execute("GRANT boutiquier_mot_de_passe TO " + owner.toStdString());
    const QString asOwner = onDatabase() + QStringLiteral(" user=") + owner;
    try {
        ServerConnection(asOwner, QStringLiteral("pas le bon"));
        ADD_FAILURE() << "another password let in";
    } catch (const ServerError& refused) {
        EXPECT_EQ(refused.sqlState(), "28000") << refused.what();
    }
    ServerConnection ownerConnection(asOwner, QString::fromUtf8(password));
    prepareServerDatabase(ownerConnection);
    EXPECT_TRUE(ownerConnection.ownerRights);
    EXPECT_EQ(ownerConnection.query("SELECT row_security_active('boutiquier_lignes')").text(0, 0), "f");
    ownerConnection.execute("CREATE ROLE " + till.toStdString() + " LOGIN IN ROLE boutiquier_caisses");
    ownerConnection.execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'sud')", {till});
    EXPECT_EQ(ownerConnection.execute("DELETE FROM boutiquier_acces WHERE caisse = $1", {till}), 1);
    ownerConnection.execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'nord')", {till});

    ServerConnection tillConnection(onDatabase() + QStringLiteral(" user=") + till);
    prepareServerDatabase(tillConnection);
    EXPECT_FALSE(tillConnection.ownerRights);
    EXPECT_EQ(tillConnection.query("SELECT row_security_active('boutiquier_lignes')").text(0, 0), "t");
    try {
        tillConnection.execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES (current_user, '*')");
        ADD_FAILURE() << "a till gave itself every shop";
    } catch (const ServerError& refused) {
        EXPECT_EQ(refused.sqlState(), "42501") << refused.what();
    }
}

// Made again, the step asks no password (nothing on its input), keeps the account as it was, its
// till and its shops too, and succeeds; it says what to write in pg_hba.conf and what TLS needs.
TEST_F(ServerPreparationTest, MadeAgainItAsksNothingAndChangesNothing) {
    if (server.isEmpty())
        return;
    ASSERT_EQ(prepareWithOwner(password + "\n").status, 0);
    ServerConnection(onDatabase())
        .execute("CREATE ROLE " + till.toStdString() + " LOGIN IN ROLE boutiquier_caisses");
    ServerConnection(onDatabase())
        .execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'nord')", {till});
    const QString kept = ownerAccountAsKept();

    const Run again = prepareWithOwner({});
    ASSERT_EQ(again.status, 0) << again.said.toStdString();
    EXPECT_FALSE(again.said.contains(QStringLiteral("Mot de passe"))) << again.said.toStdString();
    EXPECT_FALSE(again.said.contains(QStringLiteral("🆕"))) << again.said.toStdString();
    EXPECT_TRUE(again.said.contains(QStringLiteral("Compte « %1 » déjà là, gardé").arg(owner)));
    EXPECT_EQ(ownerAccountAsKept(), kept);
    EXPECT_EQ(ServerConnection(onDatabase())
                  .query("SELECT count(*) FROM boutiquier_acces WHERE caisse = $1", {till})
                  .integer(0, 0),
              1);

    const QString spaced = QStringLiteral("\\s+");
    for (const QString& account :
         {QRegularExpression::escape(owner), QStringLiteral("\\+boutiquier_caisses")})
        EXPECT_TRUE(again.said.contains(QRegularExpression(
            QStringLiteral("(^|\\n)\\s*hostssl") + spaced + database + spaced + account + spaced +
            QStringLiteral("192\\.168\\.1\\.0/24") + spaced + QStringLiteral("scram-sha-256\\n"))))
            << account.toStdString() << "\n"
            << again.said.toStdString();
    for (const char* expected :
         {"ssl = on", "ssl_cert_file", "ssl_key_file", "« Avancé »", "« Postes et droits »"})
        EXPECT_TRUE(again.said.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(again.said.contains(QStringLiteral("CREATE ROLE")));
}

// An account the server has already (made by hand before, with a password of its own) is kept as it
// is, its password not asked, and given the rights it lacked.
TEST_F(ServerPreparationTest, AnAccountFoundIsKeptAndGivenTheRightsItLacks) {
    if (server.isEmpty())
        return;
    ServerConnection(server).execute("CREATE ROLE " + owner.toStdString() + " LOGIN PASSWORD 'à la main'");
    const QString before = ownerAccountAsKept();
    const Run run = prepareWithOwner({});
    ASSERT_EQ(run.status, 0) << run.said.toStdString();
    EXPECT_FALSE(run.said.contains(QStringLiteral("Mot de passe du compte"))) << run.said.toStdString();
    EXPECT_TRUE(run.said.contains(QStringLiteral("Compte « %1 » déjà là, gardé").arg(owner)));
    ServerConnection cluster(server);
    EXPECT_EQ(cluster.query("SELECT rolpassword FROM pg_authid WHERE rolname = $1", {owner}).texts(0),
              std::vector<QString>{before});
    EXPECT_EQ(
        cluster
            .query("SELECT pg_has_role($1, 'boutiquier_proprietaire', 'MEMBER')::text || pg_has_role($1, "
                   "'boutiquier_caisses', 'MEMBER WITH ADMIN OPTION')::text",
                   {owner})
            .text(0, 0),
        "truetrue");
}

// The step refused, each time said, with nothing made: a server out of reach, an account the server
// does not know, a name the owner's account cannot take (no database made for them), a new account
// without a password (the database is made by then: the step made again finishes).
TEST_F(ServerPreparationTest, WhatItCannotDoIsSaidAndNothingIsMadeForIt) {
    if (server.isEmpty())
        return;
    struct Case {
        QString connection;
        QStringList more;
        const char* said;
        bool databaseMade;
        const char* alsoSaid = nullptr; // why the database could not be made either
    };
    const QStringList asOwner{QStringLiteral("--compte-proprietaire"), owner};
    const std::vector<Case> cases{
        {onDatabase() + QStringLiteral(" port=1"), asOwner, "connexion au serveur impossible", false},
        {onDatabase() + QStringLiteral(" user=") + till, asOwner, "n’existe pas", false,
         "la base « postgres », d’où elle serait créée, refuse aussi"},
        {onDatabase(),
         {QStringLiteral("--compte-proprietaire"), QStringLiteral("boutiquier_caisses")},
         "ne peut pas être le nom",
         false},
        {onDatabase(), asOwner, "aucun mot de passe", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        const Run run = prepare(c.connection, {}, c.more);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.said.contains(QStringLiteral("❌ Serveur non préparé : ")));
        EXPECT_TRUE(run.said.contains(QString::fromUtf8(c.said))) << run.said.toStdString();
        if (c.alsoSaid) {
            EXPECT_TRUE(run.said.contains(QString::fromUtf8(c.alsoSaid))) << run.said.toStdString();
        }
        EXPECT_FALSE(run.said.contains(QStringLiteral("✅")));
        EXPECT_EQ(databaseExists(), c.databaseMade);
    }
    EXPECT_EQ(ServerConnection(server)
                  .query("SELECT count(*) FROM pg_roles WHERE rolname = $1", {owner})
                  .integer(0, 0),
              0);
    EXPECT_EQ(prepareWithOwner(password + "\n").status, 0);
}
