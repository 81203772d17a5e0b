// The tills' accounts as the owner's account makes and changes them (ServerAccounts), on a real
// test cluster: the password kept as a SCRAM verifier of it (made on this side), shops given and
// taken back with the account's tills told, an account stopped and let in again, and every refusal
// said in French. Each test has a database, a till's account and an owner's account of its own.
#include "db/ServerAccounts.h"
#include "db/ServerConnection.h"
#include "db/ServerDirectory.h"
#include "db/ServerRights.h"
#include "support/OwnerAccount.h"
#include "support/TempSupportDir.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QTest>

#include <libpq-fe.h>

#include <gtest/gtest.h>

namespace {
using ServerAccountsTest = OwnerAccount<TempSupportDir>;

// Whether `verifier` ("SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>") was made from
// `password`: its server key derived again from the password, the salt and the iterations.
bool verifierOf(const QString& verifier, const QString& password) {
    const QStringList parts = verifier.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts[0] != QLatin1String("SCRAM-SHA-256"))
        return false;
    const QStringList salting = parts[1].split(QLatin1Char(':'));
    const QStringList keys = parts[2].split(QLatin1Char(':'));
    if (salting.size() != 2 || keys.size() != 2)
        return false;
    const int iterations = salting[0].toInt();
    const QByteArray salt = QByteArray::fromBase64(salting[1].toLatin1());
    if (iterations < 4096 || salt.size() < 16)
        return false;
    const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                 password.toUtf8(), salt, iterations, 32);
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash("Server Key", salted, QCryptographicHash::Sha256);
    return serverKey.toBase64() == keys[1].toLatin1();
}

const ServerAccounts::Account* findAccount(const std::vector<ServerAccounts::Account>& accounts,
                                           const QString& name) {
    for (const ServerAccounts::Account& account : accounts)
        if (account.name == name)
            return &account;
    return nullptr;
}

// The accounts announced on the access channel to `listening` until `expected` is among them (at
// most 5 s).
bool announced(ServerConnection& listening, const QString& expected) {
    QStringList heard;
    return QTest::qWaitFor(
        [&] {
            PQconsumeInput(listening.handle());
            while (PGnotify* notice = PQnotifies(listening.handle())) {
                if (QString::fromUtf8(notice->relname) == QLatin1String(ServerRights::kAccessChannel))
                    heard << QString::fromUtf8(notice->extra);
                PQfreemem(notice);
            }
            return heard.contains(expected);
        },
        5000);
}
} // namespace

// A till's account made by the owner's: its password is kept as a SCRAM verifier of that password
// (not of another), it logs in, it is a till's account given nothing yet; the owner's account is not
// listed among the tills'.
TEST_F(ServerAccountsTest, AnAccountMadeKeepsAScramVerifierOfItsPasswordAndLogsIn) {
    if (server.isEmpty())
        return;
    const auto connection = ownerConnection();
    ASSERT_TRUE(connection->ownerRights);
    const QString name = accountName(QStringLiteral("caisse_neuve"));
    ServerAccounts::makeAccount(*connection, name, QStringLiteral("Sel&Poivre 42"));

    const QString verifier =
        admin->query("SELECT rolpassword FROM pg_authid WHERE rolname = $1", {name}).texts(0).front();
    EXPECT_TRUE(verifier.startsWith(QStringLiteral("SCRAM-SHA-256$"))) << verifier.toStdString();
    EXPECT_TRUE(verifierOf(verifier, QStringLiteral("Sel&Poivre 42")));
    EXPECT_FALSE(verifierOf(verifier, QStringLiteral("Sel&Poivre 43")));

    ServerConnection tillLogin(onDatabase() + QStringLiteral(" user=") + name);
    EXPECT_EQ(tillLogin.query("SELECT current_user").texts(0).front(), name);
    prepareServerDatabase(tillLogin);
    EXPECT_FALSE(tillLogin.ownerRights);

    const std::vector<ServerAccounts::Account> accounts = ServerAccounts::accounts(*connection);
    const ServerAccounts::Account* made = findAccount(accounts, name);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->canLogIn);
    EXPECT_TRUE(made->shops.empty());
    ASSERT_NE(findAccount(accounts, till), nullptr);
    EXPECT_EQ(findAccount(accounts, till)->shops, std::vector<QString>{QStringLiteral("nord")});
    EXPECT_EQ(findAccount(accounts, owner), nullptr);

    // Stopped, its open session ends at once: the owner's account ends the sessions of the accounts
    // it made.
    EXPECT_EQ(ServerAccounts::setCanLogIn(*connection, name, false), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tillLogin.isUsable(); }, 5000));
}

// A shop given reaches the account's rights and its tills are told; taken back, the same; an
// account stopped cannot log in (its tills told) and is let in again; what its tills said of their
// copies is read with it.
TEST_F(ServerAccountsTest, ShopsGivenAndTakenBackAndAnAccountStoppedAreToldToItsTills) {
    if (server.isEmpty())
        return;
    const auto connection = ownerConnection();
    ServerConnection listening(onDatabase());
    listening.execute(std::string("LISTEN ") + ServerRights::kAccessChannel);
    const auto tills = tillConnection();
    EXPECT_FALSE(ServerRights::shopGiven(*tills, QStringLiteral("sud")));

    ServerAccounts::giveShop(*connection, till, QStringLiteral("sud"));
    EXPECT_TRUE(announced(listening, till));
    EXPECT_TRUE(ServerRights::shopGiven(*tills, QStringLiteral("sud")));
    ServerAccounts::giveShop(*connection, till, QStringLiteral("sud")); // twice: nothing more
    ServerAccounts::giveShop(*connection, till, QString::fromLatin1(ServerAccounts::kEveryShop));
    EXPECT_EQ(findAccount(ServerAccounts::accounts(*connection), till)->shops,
              (std::vector<QString>{QStringLiteral("*"), QStringLiteral("nord"), QStringLiteral("sud")}));
    EXPECT_TRUE(ServerRights::shopGiven(*tills, QStringLiteral("est")));

    ServerAccounts::withdrawShop(*connection, till, QStringLiteral("*"));
    ServerAccounts::withdrawShop(*connection, till, QStringLiteral("sud"));
    EXPECT_TRUE(announced(listening, till));
    EXPECT_FALSE(ServerRights::shopGiven(*tills, QStringLiteral("sud")));
    EXPECT_TRUE(ServerRights::shopGiven(*tills, QStringLiteral("nord")));

    // A row written by hand (psql) is announced by the table's trigger with the account it names
    // (names used nowhere else: no earlier announcement answers for them); a row moved to another
    // account names both.
    admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ('main_un', 'est')");
    EXPECT_TRUE(announced(listening, QStringLiteral("main_un")));
    admin->execute("UPDATE boutiquier_acces SET caisse = 'main_deux' WHERE caisse = 'main_un'");
    EXPECT_TRUE(announced(listening, QStringLiteral("main_deux")));
    admin->execute("DELETE FROM boutiquier_acces WHERE caisse = 'main_deux'");
    EXPECT_TRUE(announced(listening, QStringLiteral("main_deux")));

    ServerDirectory::report(*tills, {QStringLiteral("nord"), QStringLiteral("Caisse 1"), 3, 1});
    const std::vector<ServerAccounts::Account> accounts = ServerAccounts::accounts(*connection);
    const ServerAccounts::Account* read = findAccount(accounts, till);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->tills.size(), 1u);
    EXPECT_EQ(read->tills[0].till, QStringLiteral("Caisse 1"));
    EXPECT_EQ(read->tills[0].waiting, 3);
    EXPECT_EQ(read->tills[0].toReview, 1);
    EXPECT_GT(read->tills[0].syncedAt, 0);

    ServerAccounts::setCanLogIn(*connection, till, false);
    EXPECT_TRUE(announced(listening, till));
    EXPECT_FALSE(findAccount(ServerAccounts::accounts(*connection), till)->canLogIn);
    EXPECT_THROW(std::make_unique<ServerConnection>(tillServer()), ServerError);
    ServerAccounts::setCanLogIn(*connection, till, true);
    EXPECT_TRUE(findAccount(ServerAccounts::accounts(*connection), till)->canLogIn);
    EXPECT_NO_THROW(std::make_unique<ServerConnection>(tillServer()));
}

// A shop removed from the server by the owner's page: marked removed, and every till told.
TEST_F(ServerAccountsTest, AShopRemovedIsMarkedAndEveryTillIsTold) {
    if (server.isEmpty())
        return;
    const auto connection = ownerConnection();
    ServerDirectory::record(*connection, QStringLiteral("nord"), QStringLiteral("Nord"),
                            QStringLiteral("Lyon"));
    ServerConnection listening(onDatabase());
    listening.execute(std::string("LISTEN ") + ServerRights::kAccessChannel);
    ServerAccounts::removeShop(*connection, QStringLiteral("nord"));
    EXPECT_TRUE(announced(listening, QStringLiteral("*")));
    EXPECT_TRUE(ServerDirectory::find(*connection, QStringLiteral("nord"))->removed);
}

// Every refusal, in French, and nothing made.
TEST_F(ServerAccountsTest, RefusalsAreSaidInFrench) {
    if (server.isEmpty())
        return;
    // An account with the owner's role but not the right to make roles.
    const QString weak = accountName(QStringLiteral("sans_droit"));
    admin->execute("CREATE ROLE " + weak.toStdString() + " LOGIN IN ROLE boutiquier_proprietaire");
    auto weakConnection = std::make_shared<ServerConnection>(onDatabase() + QStringLiteral(" user=") + weak);
    prepareServerDatabase(*weakConnection);
    enum class Who { Owner, WithoutCreateRole, Till };
    struct Case {
        const char* what;
        Who who;
        QString name;
        QString password;
        const char* said;
    };
    const QString fresh = accountName(QStringLiteral("caisse_refusee"));
    const std::vector<Case> cases{
        {"capitals", Who::Owner, QStringLiteral("Caisse"), QStringLiteral("motdepasse"), "minuscules"},
        {"a dash", Who::Owner, QStringLiteral("caisse-nord"), QStringLiteral("motdepasse"), "minuscules"},
        {"a digit first", Who::Owner, QStringLiteral("1caisse"), QStringLiteral("motdepasse"), "minuscules"},
        {"an accent", Who::Owner, QStringLiteral("caissé"), QStringLiteral("motdepasse"), "minuscules"},
        {"a quote", Who::Owner, QStringLiteral("a\"b"), QStringLiteral("motdepasse"), "minuscules"},
        {"no name", Who::Owner, QString(), QStringLiteral("motdepasse"), "Donnez un nom"},
        {"the server's", Who::Owner, QStringLiteral("pg_caisse"), QStringLiteral("motdepasse"), "gardés"},
        {"the program's", Who::Owner, QStringLiteral("boutiquier_x"), QStringLiteral("motdepasse"), "gardés"},
        {"too short a password", Who::Owner, fresh, QStringLiteral("court"), "au moins 8"},
        {"an existing account", Who::Owner, till, QStringLiteral("motdepasse"), "existe déjà"},
        {"the owner's own", Who::Owner, owner, QStringLiteral("motdepasse"), "existe déjà"},
        {"no right to make roles", Who::WithoutCreateRole, fresh, QStringLiteral("motdepasse"),
         "ce compte ne peut pas créer de comptes : "},
        {"a till's account", Who::Till, fresh, QStringLiteral("motdepasse"),
         "Seul le compte du propriétaire administre les postes"},
    };
    const auto owners = ownerConnection();
    const auto tills = tillConnection();
    for (const Case& test : cases) {
        ServerConnection& connection = test.who == Who::Owner               ? *owners
                                       : test.who == Who::WithoutCreateRole ? *weakConnection
                                                                            : *tills;
        try {
            ServerAccounts::makeAccount(connection, test.name, test.password);
            ADD_FAILURE() << test.what << ": made";
        } catch (const ServerError& refused) {
            EXPECT_TRUE(QString::fromUtf8(refused.what()).contains(QString::fromUtf8(test.said)))
                << test.what << ": " << refused.what();
        }
    }
    EXPECT_EQ(admin->query("SELECT count(*) FROM pg_roles WHERE rolname = $1", {fresh}).integer(0, 0), 0);

    // Given to, taken from or stopped: only a till's account, and only by the owner's.
    for (const auto& [what, act] :
         std::vector<std::pair<const char*, std::function<void(ServerConnection&, const QString&)>>>{
             {"give", [](ServerConnection&c, const QString&n) { ServerAccounts::giveShop(c, n, "sud"); }},
             {"withdraw",
              [](ServerConnection&c, const QString&n) { ServerAccounts::withdrawShop(c, n, "nord"); }},
             {"stop", [](ServerConnection&c, const QString&n) { ServerAccounts::setCanLogIn(c, n, false); }},
         }) {
        for (const QString& notATill : {owner, QStringLiteral("personne_ici"), weak})
            try {
                act(*owners, notATill);
                ADD_FAILURE() << what << " " << notATill.toStdString() << ": done";
            } catch (const ServerError& refused) {
                EXPECT_TRUE(QString::fromUtf8(refused.what())
                                .contains(QStringLiteral("n’est pas un compte de caisse")))
                    << what << ": " << refused.what();
            }
        try {
            act(*tills, till);
            ADD_FAILURE() << what << " by a till: done";
        } catch (const ServerError& refused) {
            EXPECT_TRUE(
                QString::fromUtf8(refused.what()).contains(QStringLiteral("Seul le compte du propriétaire")))
                << what << ": " << refused.what();
        }
    }
    EXPECT_THROW(ServerAccounts::accounts(*tills), ServerError);
    EXPECT_EQ(findAccount(ServerAccounts::accounts(*owners), till)->shops,
              std::vector<QString>{QStringLiteral("nord")});
}
