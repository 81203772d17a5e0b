// A till's writes to a shop its account is not (or no longer) given: the server does not take them,
// and they stay waiting in the journal (not set aside to review), sent once the shop is given again.
// On the test cluster, with a till's account of the test's own.
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ShopJournal.h"
#include "store/JournalSender.h"
#include "support/Await.h"
#include "support/PreparedServer.h"
#include "support/ShopLists.h"
#include "support/TempSupportDir.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {
class WithheldWritesTest : public PreparedServer<TempSupportDir> {
  protected:
    void TearDown() override {
        sender.reset();
        if (!server.isEmpty())
            await(ServerWorker::instance().run([] { closeServerConnections(); }));
        await(DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); }));
        PreparedServer<TempSupportDir>::TearDown();
    }
    void journal(const LineWrite& write, const std::optional<Article>& before = std::nullopt) {
        await(DatabaseWorker::instance().run([write, before] {
            ShopJournal::append(*ShopJournal::open(ShopJournal::filePath(QStringLiteral("sud"))), write,
                                before);
        }));
    }
    std::int64_t waitingInJournal() {
        return await(DatabaseWorker::instance().run([] {
            return ShopJournal::pendingCount(
                *ShopJournal::open(ShopJournal::filePath(QStringLiteral("sud"))));
        }));
    }
    std::shared_ptr<JournalSender> sender;
};
} // namespace

// A deletion and a change of a line the account cannot see (found nowhere, as if deleted already)
// and an insert (refused by row security) all wait; the sender does not try again on its own nor says the
// server is away; given the shop, all go.
TEST_F(WithheldWritesTest, WritesToAShopNotGivenWaitAndGoOnceItIsGiven) {
    if (server.isEmpty())
        return;
    prepareServerDatabase(*admin);
    Article sucre =
        write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sucre", 4, 1.5, EntryLine));
    Article changed = sucre;
    changed.quantite = 9;
    const Article sel =
        write(*admin, QStringLiteral("sud"), LineWrite::Insert, stockLine("Sel", 3, 0.9, EntryLine));
    journal({LineWrite::Delete, sel, std::nullopt}, sel);
    journal({LineWrite::Update, changed, std::nullopt}, sucre);
    journal({LineWrite::Insert, stockLine("Riz", 10, 2.5, EntryLine), std::nullopt});

    std::int64_t lastWaiting = -1;
    QStringList setAside, away, withheld;
    sender = JournalSender::make(QStringLiteral("sud"), tillServer(),
                                 {[&](std::int64_t waiting) { lastWaiting = waiting; },
                                  {},
                                  [&](const WriteToReview& refused) { setAside << refused.reason; },
                                  [&](const QString& reason, int) { away << reason; }});
    sender->onWithheld([&](const QString& reason) { withheld << reason; });
    sender->sendNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !withheld.isEmpty() && !sender->isSending(); }, 10000));
    EXPECT_TRUE(withheld.front().contains("« sud » n’est pas donnée")) << withheld.front().toStdString();
    EXPECT_EQ(waitingInJournal(), 3);
    EXPECT_TRUE(setAside.isEmpty()) << setAside.join(" ; ").toStdString();
    EXPECT_TRUE(away.isEmpty()) << away.join(" ; ").toStdString();

    admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, 'sud')", {till});
    sender->sendNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastWaiting == 0 && !sender->isSending(); }, 10000));
    EXPECT_EQ(waitingInJournal(), 0);
    EXPECT_TRUE(setAside.isEmpty());
    EXPECT_EQ(admin
                  ->query("SELECT string_agg(libelle || ' ' || quantite, ', ' ORDER BY libelle) FROM "
                          "boutiquier_lignes WHERE boutique = 'sud'")
                  .texts(0)
                  .front(),
              QStringLiteral("Riz 10, Sucre 9"));
}
