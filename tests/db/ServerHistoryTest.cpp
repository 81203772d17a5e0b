// The history of a server shop's lines, kept by the server: every change and deletion of this
// program's tills and of another client (psql) with the line as it was, when, the till and the
// server account; a row another client changes or removes afterwards breaks its line's chain from
// there; a change that leaves the line's values alone is none. Needs the test cluster.
#include "db/ServerHistory.h"
#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/StockStore.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {
class ServerHistoryTest : public ServerShopFixture {
  protected:
    void SetUp() override {
        ServerShopFixture::SetUp();
        if (server.isEmpty())
            return;
        ShopHistory::setWriter({QStringLiteral("Caisse 1"), QStringLiteral("marie")});
        connection = std::make_shared<ServerConnection>(server);
        prepareServerDatabase(*connection);
    }
    void TearDown() override {
        if (!server.isEmpty())
            connection->execute("DELETE FROM boutiquier_historique WHERE boutique = $1", {shopId});
        connection.reset();
        ShopHistory::setWriter(ShopHistory::defaultWriter());
        ServerShopFixture::TearDown();
    }
    // psql, another client, running `sql` with the shop's id for :'shop'.
    void psql(const QString& sql) {
        QProcess process;
        process.start(QStringLiteral("psql"),
                      {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-v"),
                       QStringLiteral("shop=") + shopId, QStringLiteral("-d"), server});
        ASSERT_TRUE(process.waitForStarted());
        process.write(sql.toUtf8());
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    ShopHistory::Read history(const ShopHistory::Query& query = {}) {
        return ServerHistory::read(*connection, shopId, query);
    }
    static QStringList summary(const ShopHistory::Read& read) {
        QStringList out;
        for (const ShopHistory::Entry& entry : read.entries)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(entry.kind, entry.before.libelle)
                       .arg(entry.before.quantite)
                       .arg(entry.till);
        return out;
    }
    Article write(LineWrite::Kind kind, Article line) {
        const WriteOutcome outcome =
            ServerStore(connection, shopId).write(LineWrite{kind, line, std::nullopt}, {});
        return outcome.written ? *outcome.written : line;
    }

    std::shared_ptr<ServerConnection> connection;
};
} // namespace

TEST_F(ServerHistoryTest, EveryChangeAndDeletionOfEachClientIsKeptAndATamperedRowIsFound) {
    if (server.isEmpty())
        return;
    Article riz = write(LineWrite::Insert, stockLine("Riz", 10, 2.5, EntryLine, 3));
    const Article sel = write(LineWrite::Insert, stockLine("Sel", -2, 1.0, SaleLine));
    write(LineWrite::Insert, stockLine("Thé", -1, 4.0, SaleLine));
    EXPECT_TRUE(history().entries.empty());
    riz.quantite = 12;
    write(LineWrite::Update, riz);
    write(LineWrite::Delete, sel);
    // Another client: a change, a deletion, and a change of nothing the line says.
    psql("UPDATE boutiquier_lignes SET quantite = -3 WHERE boutique = :'shop' AND libelle = 'Thé';"
         "UPDATE boutiquier_lignes SET identite = 'x' WHERE boutique = :'shop' AND libelle = 'Thé';"
         "DELETE FROM boutiquier_lignes WHERE boutique = :'shop' AND libelle = 'Thé';");
    ShopHistory::Read read = history();
    EXPECT_EQ(summary(read),
              (QStringList{"suppression Thé -3 autre programme", "modification Thé -1 autre programme",
                           "suppression Sel -2 Caisse 1", "modification Riz 10 Caisse 1"}));
    ASSERT_EQ(read.entries.size(), 4u);
    EXPECT_FALSE(read.entries[3].account.isEmpty()); // the server account
    ASSERT_TRUE(read.entries[3].now);
    EXPECT_EQ(read.entries[3].now->quantite, 12);
    EXPECT_EQ(read.entries[2].before.prix, 1.0);
    EXPECT_TRUE(read.integrity.whole);
    EXPECT_EQ(history({std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Caisse 1")}).entries.size(),
              2u);

    // A deleted line written again ("Rétablir") says so by its save key.
    Article again = read.entries[2].before;
    again.id.reset();
    ServerStore(connection, shopId)
        .write(
            LineWrite{LineWrite::Insert, again, QString::fromLatin1(ServerHistory::kRestoredKeyPrefix) + "1"},
            {});
    const ShopHistory::Read restored = history();
    EXPECT_EQ(summary(restored).front(), "rétablissement Sel -2 Caisse 1");
    EXPECT_TRUE(restored.integrity.whole);

    // The till renamed: its next change carries the new name on the same connection.
    ShopHistory::setWriter({QStringLiteral("Comptoir"), QStringLiteral("marie")});
    riz.quantite = 13;
    write(LineWrite::Update, riz);
    EXPECT_EQ(history().entries.front().till, "Comptoir");

    // Another client hides a quantity, then removes a row: found from there.
    const std::int64_t second = read.entries[2].row;
    psql(QStringLiteral("UPDATE boutiquier_historique SET quantite = -1 WHERE id = %1;").arg(second));
    read = history();
    EXPECT_FALSE(read.integrity.whole);
    EXPECT_EQ(read.integrity.brokenFrom, second);
    psql(QStringLiteral("UPDATE boutiquier_historique SET quantite = -2 WHERE id = %1;"
                        "DELETE FROM boutiquier_historique WHERE id = %2;")
             .arg(second)
             .arg(read.entries.back().row));
    read = history();
    EXPECT_FALSE(read.integrity.whole);
    // Each line has its chain: the row after the removed one of "Riz" (the till renamed) no
    // longer follows.
    EXPECT_EQ(summary(read).front(), "modification Riz 12 Comptoir");
    EXPECT_EQ(read.integrity.brokenFrom, read.entries.front().row);
    EXPECT_FALSE(read.integrity.deletionRemovedOf);

    // The trace of a deletion, the last of its line's chain, removed: the server's own note of the
    // deletion says it.
    psql(QStringLiteral("DELETE FROM boutiquier_historique WHERE boutique = :'shop' AND ligne = %1;")
             .arg(*sel.id));
    read = history();
    EXPECT_EQ(read.integrity.deletionRemovedOf, *sel.id);
}
