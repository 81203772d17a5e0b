// A shop kept on a server, in the real window, when the server goes away before the till holds a
// copy of the shop (none is read during these tests): the save fails in
// French with the fields kept, the lists say they may be out of date with "Réessayer", and the save
// tried again once the server is back stores the line once, even when the first try reached the
// server and only its answer was lost. Needs the test cluster (BOUTIQUIER_TEST_PG).
#include "db/ServerConnection.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ShopScreen.h"
#include "store/ServerShopStore.h"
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
    ServerShopScreenTest() : ServerShopWindow(3'600'000) {}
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
    std::int64_t storedLines() const {
        ServerConnection direct(server);
        return direct.query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
            .integer(0, 0);
    }
};

TEST_F(ServerShopScreenTest, ASaveTheServerNeverAnsweredIsShownKeptAndStoredOnceWhenTriedAgain) {
    screen()->tabBar()->setCurrentIndex(1); // "Entrées"
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    ASSERT_FALSE(list()->loadFailed());

    struct Case {
        const char* name;
        void (ServerProxy::*cut)();
        QStringList typed;
    };
    const Case cases[] = {
        {"the server stopped before the save", &ServerProxy::stop, {"Riz", "10", "2", "20"}},
        {"the save committed, its answer lost", &ServerProxy::loseNextCommitAnswer, {"Sel", "5", "1", "3"}},
    };
    std::int64_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeLine(c.typed);
        ((*proxy).*c.cut)();
        click(button("saveButton"));
        ASSERT_TRUE(saveFailureShown(10000));
        EXPECT_TRUE(TransientMessage::current(root())->text().contains(QStringLiteral("serveur")))
            << TransientMessage::current(root())->text().toStdString();
        EXPECT_EQ(fields(), c.typed); // nothing typed is lost
        EXPECT_EQ(button("saveButton")->text(), "Enregistrer");
        // The list may have missed writes: it says so, with a way to read it again.
        ASSERT_TRUE(waitUntil([&] { return list()->loadFailed(); }, 10000));
        EXPECT_TRUE(list()->findChild<QPushButton*>("retryButton")->isVisible());
        EXPECT_FALSE(list()->findChild<QLabel*>("shownTotals")->isVisible()); // no sums that may be wrong
        EXPECT_TRUE(list()->findChild<QLabel*>("loadErrorText")->text().contains(QStringLiteral("serveur")))
            << list()->findChild<QLabel*>("loadErrorText")->text().toStdString();

        // The server is back: the same save again, then the list read again.
        proxy->start();
        click(button("saveButton"));
        ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 10000))
            << TransientMessage::current(root())->text().toStdString();
        EXPECT_EQ(storedLines(), ++expected);
        click(list()->findChild<QPushButton*>("retryButton"));
        ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
        ASSERT_FALSE(list()->loadFailed());
        EXPECT_EQ(list()->model()->rowCount(), expected);
        EXPECT_TRUE(list()->findChild<QLabel*>("shownTotals")->isVisible());
    }
    EXPECT_TRUE(proxy->commitAnswerLost());

    // Listening again: a line another till saves shows here.
    StockLines office(shopId, server);
    await(office.insert(stockLine("Thé", 4, 1, EntryLine)));
    EXPECT_TRUE(waitUntil([&] { return list()->model()->rowCount() == expected + 1; }, 1000));
}

// The server restarted while the window sat still (stop, then start: every kept connection is
// dead): the first "Réessayer" reads, the first save stores, with no failure shown.
TEST_F(ServerShopScreenTest, AfterAServerRestartTheFirstReadAndTheFirstSaveWork) {
    screen()->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    ASSERT_FALSE(list()->loadFailed());
    proxy->stop();
    ASSERT_TRUE(waitUntil([&] { return list()->loadFailed(); }, 10000)); // the listening link went
    proxy->start();
    click(list()->findChild<QPushButton*>("retryButton"));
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
    EXPECT_EQ(storedLines(), 1);
}

// The link goes quiet without closing: within the read limit the list says the server does not
// answer (with "Réessayer"), and a save says so and keeps its fields.
TEST_F(ServerShopScreenTest, ALinkThatGoesQuietIsSaidWithinTheReadLimit) {
    ServerConnection::setReadLimitMs(1500);
    screen()->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    proxy->hold();
    const QStringList line{"Sel", "5", "1", "3"};
    typeLine(line);
    click(button("saveButton"));
    ASSERT_TRUE(saveFailureShown(6000));
    EXPECT_TRUE(TransientMessage::current(root())->text().contains("ne répond pas"))
        << TransientMessage::current(root())->text().toStdString();
    EXPECT_EQ(fields(), line);
    EXPECT_TRUE(button("saveButton")->isEnabled());
    // The list read again while the link is quiet: said within the limit.
    screen()->tabBar()->setCurrentIndex(2);
    ASSERT_TRUE(waitUntil([&] { return list()->loadFailed(); }, 6000));
    EXPECT_TRUE(list()->findChild<QLabel*>("loadErrorText")->text().contains("ne répond pas"))
        << list()->findChild<QLabel*>("loadErrorText")->text().toStdString();
    EXPECT_TRUE(list()->findChild<QPushButton*>("retryButton")->isVisible());
    proxy->release();
    ServerConnection::setReadLimitMs(ServerConnection::kReadLimitMs);
}
