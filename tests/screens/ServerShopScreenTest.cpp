// A shop kept on a server, in the real window, when the server is away from the opening (the till
// holds no copy of the shop read from it): the till sells all the same, the save kept on
// this till and shown at once, the band saying the copy is incomplete; once the server is back the
// line is stored once, even when the first try reached the server and only its answer was lost.
// Needs the test cluster (BOUTIQUIER_TEST_PG).
#include "db/ServerConnection.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopSync.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/ServerShopWindow.h"
#include "support/ShopLists.h"
#include "ui/TransientMessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QUuid>

#include <memory>

class ServerShopScreenTest : public ServerShopWindow {
  protected:
    ServerShopScreenTest() : ServerShopWindow(true) {}
    QPushButton* button(const char* name) const {
        return list()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QStringList fields() const {
        QStringList texts;
        for (const char* name : {"labelFieldEdit", "quantityFieldEdit", "minimumFieldEdit", "priceFieldEdit"})
            texts << field(name)->text();
        return texts;
    }
    // Whether the window says, within `timeoutMs`, that a save failed.
    bool saveFailureShown(int timeoutMs) const {
        return waitUntil(
            [&] {
                auto* message = TransientMessage::current(root());
                return message && message->text().startsWith(QStringLiteral("❌ Échec de l'enregistrement"));
            },
            timeoutMs);
    }
    QString offlineText() const { return screen()->findChild<QLabel*>("offlineText")->text(); }
    // The server answers from now on, and the till took its copy of the shop.
    bool serverBack() const {
        proxy->start();
        ShopSync::openFor(shopId)->retryNow();
        return upToDate();
    }
    std::int64_t storedLines() const {
        ServerConnection direct(server);
        return direct.query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
            .integer(0, 0);
    }
};

TEST_F(ServerShopScreenTest, ASaveWithTheServerAwayBeforeTheCopyIsShownAtOnceAndStoredOnce) {
    screen()->tabBar()->setCurrentIndex(1); // "Inventaires"
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    ASSERT_FALSE(list()->loadFailed());
    auto* banner = screen()->findChild<QWidget*>("offlineBanner");

    struct Case {
        const char* name;
        void (ServerProxy::*cut)();
        QStringList typed;
        bool copyIncomplete; // the copy is read whole once the server is back the first time
    };
    const Case cases[] = {
        {"the server stopped before the save", &ServerProxy::stop, {"Riz", "10", "2", "20"}, true},
        {"the save committed, its answer lost",
         &ServerProxy::loseNextCommitAnswer,
         {"Sel", "5", "1", "3"},
         false},
    };
    std::int64_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeLine(c.typed);
        ((*proxy).*c.cut)();
        click(button("saveButton"));
        // Kept on this till and shown at once, though the till held no copy of the shop at first.
        ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 10000))
            << TransientMessage::current(root())->text().toStdString();
        ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
        EXPECT_EQ(offlineText().endsWith(QStringLiteral(" — copie incomplète")), c.copyIncomplete)
            << offlineText().toStdString();
        EXPECT_FALSE(list()->loadFailed());
        ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() >= 1; }));
        EXPECT_EQ(list()->model()->lineAt(0).libelle, c.typed.front());

        // The server is back: "Réessayer" sends it; stored once, even when the first try had reached
        // the server; the list reads the server again.
        proxy->start();
        click(screen()->findChild<QPushButton*>("retryServerButton"));
        ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }, 15000)) << offlineText().toStdString();
        EXPECT_EQ(storedLines(), ++expected);
        ASSERT_TRUE(waitUntil([&] { return !list()->isLoading() && list()->model()->rowCount() == expected; },
                              10000));
        EXPECT_TRUE(list()->findChild<QLabel*>("shownTotals")->isVisible());
    }
    EXPECT_TRUE(proxy->commitAnswerLost());

    // Listening again: a line another till saves shows here.
    StockLines office(shopId, server);
    await(office.insert(stockLine("Thé", 4, 1, EntryLine)));
    EXPECT_TRUE(waitUntil([&] { return list()->model()->rowCount() == expected + 1; }, 5000));
}

// The server restarted while the window sat still (stop, then start: every kept connection is
// dead): the till goes on from its copy meanwhile, "Réessayer" brings it back, and the first save
// after a restart it did not see stores, with no failure shown.
TEST_F(ServerShopScreenTest, AfterAServerRestartTheFirstReadAndTheFirstSaveWork) {
    ASSERT_TRUE(serverBack());
    // The test cluster's account is a superuser: the window says it has more than a till's rights.
    EXPECT_TRUE(waitUntil([&] { return screen()->findChild<QLabel*>("ownerRightsNote")->isVisible(); }));
    screen()->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    ASSERT_FALSE(list()->loadFailed());
    auto* banner = screen()->findChild<QWidget*>("offlineBanner");
    proxy->stop();
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }, 10000)); // the listening link went
    EXPECT_FALSE(list()->loadFailed());
    proxy->start();
    click(screen()->findChild<QPushButton*>("retryServerButton"));
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }, 15000)) << offlineText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    EXPECT_FALSE(list()->loadFailed()) << list()->findChild<QLabel*>("loadErrorText")->text().toStdString();

    proxy->stop();
    proxy->start(); // a restart the window did not see
    typeLine({"Riz", "10", "2", "20"});
    click(button("saveButton"));
    ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 10000));
    auto* message = TransientMessage::current(root());
    EXPECT_TRUE(!message || !message->text().startsWith("❌ Échec de l'enregistrement"))
        << message->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }, 15000));
}

// The link goes quiet without closing: within the read limit the save goes into the till's journal
// and shows, the band says the server does not answer, and a list read meanwhile comes from the
// copy; once the link answers again, the save is stored once.
TEST_F(ServerShopScreenTest, ALinkThatGoesQuietIsSaidWithinTheReadLimit) {
    ASSERT_TRUE(serverBack());
    ServerConnection::setReadLimitMs(1500);
    screen()->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    auto* banner = screen()->findChild<QWidget*>("offlineBanner");
    proxy->hold();
    typeLine({"Sel", "5", "1", "3"});
    click(button("saveButton"));
    ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 6000));
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    EXPECT_TRUE(banner->toolTip().contains("ne répond pas")) << banner->toolTip().toStdString();
    // Another list read while the link is quiet: from the copy, at once.
    screen()->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 6000));
    EXPECT_FALSE(list()->loadFailed());
    proxy->release();
    ServerConnection::setReadLimitMs(ServerConnection::kReadLimitMs);
    click(screen()->findChild<QPushButton*>("retryServerButton"));
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible() && storedLines() == 1; }, 20000))
        << offlineText().toStdString();
}
