#include "store/JournalSender.h"

#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerQueries.h"
#include "support/Await.h"
#include "support/ServerProxy.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class JournalSenderTest : public ServerShopFixture {
  protected:
    void SetUp() override {
        ServerShopFixture::SetUp();
        // Without a test server nothing is built: sender and proxy stay null, so each test makes
        // the same check before it uses them.
        if (server.isEmpty())
            return;
        proxy = std::make_unique<ServerProxy>(server, rootDir());
        ServerConnection direct(server);
        prepareServerDatabase(direct);
        // The callbacks write into this fixture's members through `this`, so the fixture has to
        // outlive the sender's use of them. The second slot is left empty.
        sender = JournalSender::make(shopId, proxy->connectionString(),
                                     {[this](std::int64_t waiting) { lastWaiting = waiting; },
                                      {},
                                      [this](const WriteToReview& refused) { setAside << refused.reason; },
                                      [this](const QString& reason, int retryInMs) {
                                          awayReasons << reason;
                                          pauses.push_back(retryInMs);
                                      }});
    }
    // The sender goes first because its callbacks point into this fixture. The server connections
    // are closed on their own worker while the proxy they pass through still exists, then the file
    // connections, before the base class cleans up.
    void TearDown() override {
        sender.reset();
        if (proxy) {
            await(ServerWorker::instance().run([] { closeServerConnections(); }));
            proxy.reset();
        }
        await(DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); }));
        ServerShopFixture::TearDown();
    }
    // The lambda takes copies because it runs on the database worker. `before` is the line as it
    // stood before the change, which an insert does not have.
    void journal(const LineWrite& write, const std::optional<Article>& before = std::nullopt) {
        await(DatabaseWorker::instance().run([shop = shopId, write, before] {
            ShopJournal::append(*ShopJournal::open(ShopJournal::filePath(shop)), write, before);
        }));
    }
    std::int64_t waitingInJournal() {
        return await(DatabaseWorker::instance().run([shop = shopId] {
            return ShopJournal::pendingCount(*ShopJournal::open(ShopJournal::filePath(shop)));
        }));
    }
    // Ordered by id, so the list also shows the order in which the lines were stored.
    QStringList onServer() {
        QStringList lines;
        ServerConnection direct(server);
        const ServerResult rows = direct.query(
            "SELECT libelle || ' ' || quantite FROM boutiquier_lignes WHERE boutique = $1 ORDER BY id",
            {shopId});
        for (int row = 0; row < rows.rows(); ++row)
            lines << QString::fromUtf8(rows.text(row, 0).data(),
                                       static_cast<qsizetype>(rows.text(row, 0).size()));
        return lines;
    }
    // Asks the journal itself rather than `lastWaiting`, which follows the callback. A write set
    // aside no longer counts as waiting, so this also succeeds after a refusal.
    bool sentEverything(int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return !sender->isSending() && waitingInJournal() == 0; }, timeoutMs);
    }

    std::unique_ptr<ServerProxy> proxy;
    std::shared_ptr<JournalSender> sender;
    // Starts at -1, which no count gives, so a later 0 proves that the callback ran.
    std::int64_t lastWaiting = -1;
    QStringList setAside, awayReasons;
    std::vector<int> pauses;
};
} // namespace

// While the server is away the writes wait, tried again after a pause that doubles; once it is back
// they are sent in their order, each once — also the one whose commit reached the server but whose
// answer was lost.
TEST_F(JournalSenderTest, WaitingWritesAreSentInOrderOnceWhenTheServerIsBack) {
    if (server.isEmpty())
        return;
    proxy->stop();
    journal({LineWrite::Insert, stockLine("Riz", -1, 2.0, SaleLine), QStringLiteral("vente-1")});
    journal({LineWrite::Insert, stockLine("Sel", -2, 1.0, SaleLine), QStringLiteral("vente-2")});
    sender->sendNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pauses.size() >= 2; }, 10000)); // tried again on its own
    // The pause doubles, each try waiting it less a random part of it.
    EXPECT_GE(sender->pauseMs(), 4 * JournalSender::kFirstPauseMs);
    for (int i = 0; i < 2; ++i) {
        const int pause = (1 << i) * JournalSender::kFirstPauseMs;
        EXPECT_GE(pauses[i], JournalSender::jitteredPauseMs(pause, 0.0)) << i;
        EXPECT_LE(pauses[i], pause) << i;
    }
    EXPECT_FALSE(awayReasons.front().isEmpty());
    EXPECT_EQ(waitingInJournal(), 2);
    EXPECT_EQ(onServer(), QStringList());

    // Back, but the first commit's answer is lost on the way.
    proxy->start();
    proxy->loseNextCommitAnswer();
    sender->sendNow(); // "Réessayer"
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy->commitAnswerLost(); }, 10000));
    proxy->start();
    sender->sendNow();
    ASSERT_TRUE(sentEverything());
    EXPECT_EQ(onServer(), QStringList({"Riz -1", "Sel -2"}));
    EXPECT_EQ(lastWaiting, 0);
    EXPECT_EQ(sender->pauseMs(), JournalSender::kFirstPauseMs); // the server answers again

    // Sent again: nothing more is written.
    journal({LineWrite::Insert, stockLine("Riz", -1, 2.0, SaleLine), QStringLiteral("vente-1")});
    sender->sendNow();
    ASSERT_TRUE(sentEverything());
    EXPECT_EQ(onServer(), QStringList({"Riz -1", "Sel -2"}));
}

// A write the server refuses is set aside with its reason and does not hold back the next ones.
TEST_F(JournalSenderTest, ARefusedWriteIsSetAsideAndTheNextOnesAreSent) {
    if (server.isEmpty())
        return;
    ServerConnection other(server);
    const Article sel =
        *writeServerLine(other, shopId,
                         {LineWrite::Insert, stockLine("Sel", 5, 1.0, EntryLine), std::nullopt}, {})
             .written;
    Article changed = sel;
    changed.quantite = 6;
    Article elsewhere = sel;
    elsewhere.quantite = 7;
    writeServerLine(other, shopId, {LineWrite::Update, elsewhere, std::nullopt}, {}); // another till
    // The change was made from quantity 5 to 6, but the server now holds 7, so the line no longer
    // matches `sel` and the write is refused.
    journal({LineWrite::Update, changed, std::nullopt}, sel);
    journal({LineWrite::Insert, stockLine("Riz", -1, 2.0, SaleLine), QStringLiteral("vente-3")});
    sender->sendNow();
    ASSERT_TRUE(sentEverything());
    EXPECT_EQ(onServer(), QStringList({"Sel 7", "Riz -1"}));
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_TRUE(setAside.front().contains(QStringLiteral("modifiée sur un autre poste")))
        << setAside.front().toStdString();
    // The refused write is read back from the journal, so it is kept there and not just reported
    // through the callback.
    const std::vector<WriteToReview> review = await(DatabaseWorker::instance().run(
        [shop = shopId] { return ShopJournal::toReview(*ShopJournal::open(ShopJournal::filePath(shop))); }));
    ASSERT_EQ(review.size(), 1u);
    EXPECT_EQ(review.front().onServer->quantite, 7);
}

// While the server is away, each till waits its pause less a random part of it, never more: tills
// that a server's return finds waiting together do not all ask again at once, and a server back is
// still used again within the longest pause.
TEST(JournalSenderPauseTest, EachTryWaitsItsPauseLessARandomPartOfIt) {
    struct Case {
        int pause;
        double draw;
        int waited;
    };
    for (const Case& c : {Case{1000, 0.0, 600}, Case{1000, 1.0, 1000}, Case{5000, 0.5, 4000},
                          Case{5000, 1.0, JournalSender::kLongestPauseMs}, Case{2000, -1.0, 1200}}) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(JournalSender::jitteredPauseMs(c.pause, c.draw), c.waited);
    }
    QSet<int> seen;
    for (int i = 0; i < 50; ++i)
        seen.insert(JournalSender::jitteredPauseMs(JournalSender::kLongestPauseMs,
                                                   QRandomGenerator::global()->generateDouble()));
    EXPECT_GT(seen.size(), 10);
}
