// What a server knows of the company's shops and tills: each shop's name and town whoever names it,
// the shops a till's account may see (and no other), a shop removed refusing new lines, and what
// each till says of its copy, under its own account only. Needs the test cluster; each test has a
// database and a till's account of its own.
#include "db/ServerDirectory.h"
#include "support/PreparedServer.h"
#include "support/ShopLists.h"

#include <gtest/gtest.h>

namespace {
using ServerDirectoryTest = PreparedServer<TempSupportDir>;

QStringList namesOf(const std::vector<ServerDirectory::Shop>& shops) {
    QStringList names;
    for (const ServerDirectory::Shop& shop : shops)
        names << QStringLiteral("%1:%2:%3:%4:%5")
                     .arg(shop.id, shop.nom, shop.ville)
                     .arg(shop.lines)
                     .arg(shop.removed ? QStringLiteral("supprimée") : QString());
    return names;
}
} // namespace

// The owner names shops; the lines of a shop older than the directory show it unnamed; a till
// sees only the shop it is given, and names it when it was unnamed.
TEST_F(ServerDirectoryTest, EachAccountSeesTheShopsItMayOpenWithTheirNames) {
    if (server.isEmpty())
        return;
    EXPECT_FALSE(ServerDirectory::record(*admin, QStringLiteral("sud"), QStringLiteral("Sud"),
                                         QStringLiteral("Marseille"))
                     .sameNameElsewhere);
    write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine));
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Thé", 5, 1.0, EntryLine));
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Thé", -2, 3.0, SaleLine));
    EXPECT_EQ(namesOf(ServerDirectory::shops(*admin)),
              (QStringList{QStringLiteral("nord:::2:"), QStringLiteral("sud:Sud:Marseille:1:")}));

    const auto connection = tillConnection();
    EXPECT_EQ(namesOf(ServerDirectory::shops(*connection)), QStringList{QStringLiteral("nord:::2:")});
    EXPECT_FALSE(ServerDirectory::find(*connection, QStringLiteral("sud")));
    ServerDirectory::record(*connection, QStringLiteral("nord"), QStringLiteral("Nord"),
                            QStringLiteral("Lille"));
    EXPECT_EQ(namesOf(ServerDirectory::shops(*admin)),
              (QStringList{QStringLiteral("nord:Nord:Lille:2:"), QStringLiteral("sud:Sud:Marseille:1:")}));
    EXPECT_EQ(ServerDirectory::find(*admin, QStringLiteral("nord"))->newestLineDate,
              stockLine("Thé", -2, 3.0, SaleLine).date.toIsoText());
}

// A till's account can neither make a shop nor rename one it is not given: refused in French.
TEST_F(ServerDirectoryTest, ATillNamesOnlyTheShopsItIsGiven) {
    if (server.isEmpty())
        return;
    ServerDirectory::record(*admin, QStringLiteral("sud"), QStringLiteral("Sud"),
                            QStringLiteral("Marseille"));
    const auto connection = tillConnection();
    for (const char* shop : {"sud", "nouvelle"}) {
        try {
            ServerDirectory::record(*connection, QString::fromLatin1(shop), QStringLiteral("Autre"), {});
            ADD_FAILURE() << shop << " was named by a till not given it";
        } catch (const ServerError& refused) {
            EXPECT_EQ(refused.sqlState(), "42501");
            EXPECT_NE(std::string(refused.what()).find("Postes et droits"), std::string::npos)
                << refused.what();
        }
    }
    EXPECT_EQ(ServerDirectory::find(*admin, QStringLiteral("sud"))->nom, QStringLiteral("Sud"));
}

// Two shops of one name (two tills making it at once) are two shops, and the second is told.
TEST_F(ServerDirectoryTest, ASecondShopOfTheSameNameIsSaid) {
    if (server.isEmpty())
        return;
    EXPECT_FALSE(ServerDirectory::record(*admin, QStringLiteral("a"), QStringLiteral("Épicerie"), {})
                     .sameNameElsewhere);
    EXPECT_TRUE(ServerDirectory::record(*admin, QStringLiteral("b"), QStringLiteral("épicerie"), {})
                    .sameNameElsewhere);
    // Named again as it is, a shop is not said to be doubled by itself alone.
    ServerDirectory::markRemoved(*admin, QStringLiteral("b"));
    EXPECT_FALSE(ServerDirectory::record(*admin, QStringLiteral("a"), QStringLiteral("Épicerie"), {})
                     .sameNameElsewhere);
    EXPECT_EQ(ServerDirectory::shops(*admin).size(), 2U);
}

// A removed shop keeps its lines and refuses new ones and changes, whoever writes, in French;
// another shop's writes go on.
TEST_F(ServerDirectoryTest, ARemovedShopRefusesItsLines) {
    if (server.isEmpty())
        return;
    ServerDirectory::record(*admin, QStringLiteral("nord"), QStringLiteral("Nord"), {});
    Article riz =
        write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Riz", 10, 2.5, EntryLine));
    ServerDirectory::markRemoved(*admin, QStringLiteral("nord"));
    EXPECT_TRUE(ServerDirectory::find(*admin, QStringLiteral("nord"))->removed);
    const auto connection = tillConnection();
    riz.quantite = 4;
    for (const LineWrite::Kind kind : {LineWrite::Insert, LineWrite::Update}) {
        try {
            write(*connection, QStringLiteral("nord"), kind,
                  kind == LineWrite::Insert ? stockLine("Sel", 1, 1.0, SaleLine) : riz);
            ADD_FAILURE() << "a line of a removed shop was written";
        } catch (const ServerError& refused) {
            EXPECT_EQ(refused.sqlState(), "P0001");
            EXPECT_NE(std::string(refused.what()).find("« Nord » a été supprimée du serveur"),
                      std::string::npos)
                << refused.what();
        }
    }
    EXPECT_EQ(ServerDirectory::find(*admin, QStringLiteral("nord"))->lines, 1);
    write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine));
}

// A shop whose lines are older than the directory (never named there) is removed all the same: its
// new lines are refused.
TEST_F(ServerDirectoryTest, AShopOlderThanTheDirectoryIsRemovedToo) {
    if (server.isEmpty())
        return;
    write(*admin, QStringLiteral("nord"), LineWrite::Insert, stockLine("Riz", 10, 2.5, EntryLine));
    ServerDirectory::markRemoved(*admin, QStringLiteral("nord"));
    EXPECT_TRUE(ServerDirectory::find(*admin, QStringLiteral("nord"))->removed);
    EXPECT_THROW(write(*tillConnection(), QStringLiteral("nord"), LineWrite::Insert,
                       stockLine("Sel", 1, 1.0, SaleLine)),
                 ServerError);
    EXPECT_EQ(ServerDirectory::find(*admin, QStringLiteral("nord"))->lines, 1);
}

// Each till says how its copy stands under its own account: the owner reads every till's, a till
// only its own, and no till can speak for another.
TEST_F(ServerDirectoryTest, EachTillReportsUnderItsOwnAccount) {
    if (server.isEmpty())
        return;
    const auto connection = tillConnection();
    ServerDirectory::report(*connection, {QStringLiteral("nord"), QStringLiteral("Caisse 1"), 3, 1});
    ServerDirectory::report(*connection, {QStringLiteral("nord"), QStringLiteral("Caisse 1"), 0, 1});
    ServerDirectory::report(*admin, {QStringLiteral("nord"), QStringLiteral("Bureau"), 0, 0});
    const ServerResult seen =
        admin->query("SELECT compte, poste, en_attente, a_verifier FROM boutiquier_postes ORDER BY poste");
    ASSERT_EQ(seen.rows(), 2);
    EXPECT_EQ(seen.text(1, 0), till.toStdString());
    EXPECT_EQ(seen.integer(1, 2), 0);
    EXPECT_EQ(seen.integer(1, 3), 1);
    EXPECT_EQ(connection->query("SELECT count(*) FROM boutiquier_postes").integer(0, 0), 1);
    EXPECT_THROW(connection->execute("INSERT INTO boutiquier_postes (compte, poste, boutique) VALUES "
                                     "('boutiquier_admin', 'x', 'nord')"),
                 ServerError);
}

// A directory missing on a prepared database (an older administrator's step) is said to a till
// with what to do, and made again by the step.
TEST_F(ServerDirectoryTest, AMissingDirectoryIsSaidAndMadeAgainByTheStep) {
    if (server.isEmpty())
        return;
    admin->execute("DROP TABLE boutiquier_boutiques");
    try {
        ServerDirectory::shops(*tillConnection());
        ADD_FAILURE() << "a missing directory read as empty";
    } catch (const ServerError& missing) {
        EXPECT_NE(std::string(missing.what()).find("--preparer-serveur"), std::string::npos)
            << missing.what();
    }
    prepareServerForTills(*admin);
    ServerDirectory::record(*admin, QStringLiteral("nord"), QStringLiteral("Nord"), {});
    EXPECT_EQ(namesOf(ServerDirectory::shops(*tillConnection())),
              QStringList{QStringLiteral("nord:Nord::0:")});
}

// On a database the administrator prepared before the directory existed, an owner's connection makes
// it and gives it to the owner role as the step would: a till reads its shops there and reports its
// copy, and sees no other shop.
TEST_F(ServerDirectoryTest, TheDirectoryAnOwnersConnectionMakesIsATillsToo) {
    if (server.isEmpty())
        return;
    admin->execute("DROP TABLE boutiquier_boutiques, boutiquier_postes CASCADE");
    prepareServerDatabase(*admin);
    ServerDirectory::record(*admin, QStringLiteral("nord"), QStringLiteral("Nord"), {});
    ServerDirectory::record(*admin, QStringLiteral("sud"), QStringLiteral("Sud"), {});
    const auto connection = tillConnection();
    EXPECT_EQ(namesOf(ServerDirectory::shops(*connection)), QStringList{QStringLiteral("nord:Nord::0:")});
    EXPECT_NO_THROW(
        ServerDirectory::report(*connection, {QStringLiteral("nord"), QStringLiteral("Caisse"), 0, 0}));
}
