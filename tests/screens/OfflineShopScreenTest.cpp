// A server shop in the real window while its server is away: a save shows at once, marked as
// waiting, under "Hors ligne — 1 opération en attente"; "Réessayer" sends it once the server is back
// and the marks go; a change another till made meanwhile comes back in "À vérifier", where the user
// keeps their version. Needs the test cluster (BOUTIQUIER_TEST_PG).
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/ShopJournal.h"
#include "model/NumberStyle.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ArticleTableModel.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ReviewScreen.h"
#include "screens/stock/ShopScreen.h"
#include "store/ServerShopStore.h"
#include "support/Await.h"
#include "support/CopyHold.h"
#include "support/ServerShopWindow.h"
#include "support/ShopLists.h"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTabBar>
#include <QTableWidget>

#include <memory>

class OfflineShopScreenTest : public ServerShopWindow {
  protected:
    OfflineShopScreenTest() : ServerShopWindow(false) {}
    void save(const QStringList& texts) {
        typeLine(texts);
        click(list()->findChild<QPushButton*>("saveButton"));
    }
    QStringList onServer() const {
        ServerConnection direct(server);
        const ServerResult rows = direct.query(
            "SELECT libelle || '=' || quantite FROM boutiquier_lignes WHERE boutique = $1 ORDER BY id",
            {shopId});
        QStringList out;
        for (int row = 0; row < rows.rows(); ++row)
            out << QString::fromStdString(std::string(rows.text(row, 0)));
        return out;
    }
    bool copied(int lines) const {
        return waitUntil(
            [&] {
                return await(DatabaseWorker::instance().run([shop = shopId, lines] {
                    ConnectionPtr journal = ShopJournal::open(ShopJournal::filePath(shop));
                    FetchParams all;
                    all.shopId = shop;
                    return ShopJournal::copyFilled(*journal) &&
                           SqliteStore(journal).fetch(all).lines.size() == static_cast<std::size_t>(lines);
                }));
            },
            10000);
    }
    // The label cell's tooltip in row `row` of the shown list.
    QString labelTip(int row) const {
        ArticleTableModel* model = list()->model();
        return model->data(model->index(row, model->columnOf(ArticleTableModel::Label)), Qt::ToolTipRole)
            .toString();
    }
};

TEST_F(OfflineShopScreenTest, SellingOfflineShowsAtOnceThenReachesTheServerAndAConflictIsKeptByTheUser) {
    if (server.isEmpty())
        return;
    screen()->tabBar()->setCurrentIndex(1); // "Inventaires"
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    save({"Riz", "10", "2", "20"});
    ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 10000));
    ASSERT_TRUE(copied(1));
    ASSERT_TRUE(upToDate());
    auto* banner = screen()->findChild<QWidget*>("offlineBanner");
    EXPECT_FALSE(banner->isVisible());

    // The network goes: the save is kept on this till and shows at once, marked.
    proxy->stop();
    save({"Sel", "5", "1", "3"});
    ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(screen()->findChild<QLabel*>("offlineText")->text(), "Hors ligne — 1 opération en attente");
    ASSERT_EQ(list()->model()->rowCount(), 2);
    EXPECT_EQ(list()->model()->lineAt(0).libelle, "Sel");
    EXPECT_EQ(labelTip(0), "En attente du serveur");
    {
        ArticleTableModel* model = list()->model();
        const int id = model->columnOf(ArticleTableModel::Id);
        ASSERT_GE(id, 0);
        EXPECT_EQ(model->data(model->index(0, id), Qt::DisplayRole).toString(), ""); // no shop id yet
        EXPECT_TRUE(
            waitUntil([&] { return model->data(model->index(1, id), Qt::DisplayRole).toString() != ""; }));
    }
    EXPECT_EQ(labelTip(1), "");
    // A change of "Riz" here while another till changes it on the server.
    list()->entryPanel()->editLine(list()->model()->lineAt(1));
    type(field("quantityFieldEdit"), "12");
    click(list()->findChild<QPushButton*>("saveButton"));
    ASSERT_TRUE(waitUntil(
        [&] { return screen()->findChild<QLabel*>("offlineText")->text().contains("2 opérations"); }));
    {
        ServerConnection other(server);
        other.execute("UPDATE boutiquier_lignes SET quantite = 11 WHERE boutique = $1 AND libelle = 'Riz'",
                      {shopId});
    }

    // Back: "Réessayer" sends the sale; the change comes back to be checked.
    proxy->start();
    click(screen()->findChild<QPushButton*>("retryServerButton"));
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }, 15000));
    EXPECT_EQ(onServer(), QStringList({"Riz=11", "Sel=5"}));
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading() && list()->model()->rowCount() == 2; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return labelTip(0) == ""; }));
    auto* review = screen()->findChild<QPushButton*>("reviewButton");
    ASSERT_TRUE(waitUntil([&] { return review->isVisible(); }));
    EXPECT_EQ(review->text(), "À vérifier (1)");
    click(review);
    ASSERT_TRUE(waitUntil([&] { return find<ReviewScreen>("reviewScreen") != nullptr; }));
    auto* table = find<QTableWidget>("reviewTable");
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() == 1; }));
    EXPECT_EQ(table->item(0, 0)->text(), "Modification");
    EXPECT_TRUE(table->item(0, 1)->text().contains("quantité 12")) << table->item(0, 1)->text().toStdString();
    EXPECT_TRUE(table->item(0, 2)->text().contains("quantité 11")) << table->item(0, 2)->text().toStdString();
    EXPECT_TRUE(table->item(0, 3)->text().contains("modifiée sur un autre poste"));
    click(find<QPushButton>("keepButton"));
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() == 0; }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] {
            return onServer() == QStringList({"Riz=12", "Sel=5"});
        },
        15000))
        << onServer().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !review->isVisible(); }));
}

// The window on a shop of twenty articles whose first copy this till holds in the middle: the sale
// form proposes an article the copy has not read yet and saves it without asking whether to add
// it; the sale shows in "Ventes" at once and stays there, and once the copy is in the server
// holds it once.
class FirstCopyScreenTest : public ServerShopWindow {
  protected:
    FirstCopyScreenTest() : ServerShopWindow(false) {}
    void beforeOpening() override {
        ShopSync::copyPieceLines = 4;
        std::vector<LineWrite> inventory;
        for (int i = 1; i <= 20; ++i)
            inventory.push_back(
                {LineWrite::Insert,
                 stockLine(QStringLiteral("Libellé %1").arg(i, 4, 10, QLatin1Char('0')), 10, 2, EntryLine, 3),
                 {}});
        // The shop's lines already on the server, its tables made by the program that wrote them.
        auto direct = std::make_shared<ServerConnection>(server);
        prepareServerDatabase(*direct);
        ServerStore(direct, shopId).insertAll(inventory);
        hold = std::make_unique<CopyHold>(8);
    }
    void TearDown() override {
        if (hold)
            hold->letGo();
        ServerShopWindow::TearDown();
        hold.reset();
        ShopSync::copyPieceLines = ShopSync::kCopyPieceLines;
    }
    QStringList salesOnServer() const {
        ServerConnection direct(server);
        const ServerResult rows = direct.query("SELECT libelle || '=' || quantite FROM boutiquier_lignes "
                                               "WHERE boutique = $1 AND type = 2",
                                               {shopId});
        QStringList out;
        for (int row = 0; row < rows.rows(); ++row)
            out << QString::fromStdString(std::string(rows.text(row, 0)));
        return out;
    }

    std::unique_ptr<CopyHold> hold;
};

TEST_F(FirstCopyScreenTest, TheSaleFormKnowsTheShopsArticlesAndASaleShowsWhileTheCopyIsRead) {
    if (server.isEmpty())
        return;
    ASSERT_TRUE(waitUntil([&] { return hold->holding(); }, 10000));
    screen()->tabBar()->setCurrentIndex(3); // "Ventes"
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading(); }, 10000));
    auto* completer = list()->entryPanel()->findChild<QCompleter*>("labelCompleter");
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(field("labelFieldEdit"), "libelle 002");
    EXPECT_EQ(static_cast<QStringListModel*>(completer->model())->stringList(), QStringList{"Libellé 0020"});
    field("labelFieldEdit")->clear();

    type(field("labelFieldEdit"), "Libellé 0020");
    type(field("quantityFieldEdit"), "3");
    type(field("priceFieldEdit"), "2.5");
    click(list()->findChild<QPushButton*>("saveButton"));
    ASSERT_TRUE(waitUntil([&] { return field("labelFieldEdit")->text().isEmpty(); }, 10000));
    EXPECT_EQ(confirmation.questions, QStringList());
    ASSERT_EQ(list()->model()->rowCount(), 1);
    EXPECT_EQ(list()->model()->lineAt(0).libelle, "Libellé 0020");
    // Taken by the server, the copy still held: shown by the server's id.
    ASSERT_TRUE(waitUntil([&] { return salesOnServer() == QStringList{"Libellé 0020=-3"}; }, 10000));
    EXPECT_TRUE(waitUntil(
        [&] {
            return list()->model()->rowCount() == 1 &&
                   !ShopJournal::isOfflineId(list()->model()->lineAt(0).id);
        },
        10000));
    EXPECT_TRUE(hold->holding());

    hold->letGo();
    ASSERT_TRUE(upToDate());
    EXPECT_EQ(salesOnServer(), QStringList{"Libellé 0020=-3"});
    EXPECT_TRUE(waitUntil([&] { return !list()->isLoading() && list()->model()->rowCount() == 1; }, 10000));
}

// "À vérifier" shows a write's quantity and price as the lists do: a sale of 8 is "8", a price
// in the window's style.
TEST(ReviewScreenText, QuantitiesAndPricesAsTheListsShowThem) {
    const struct {
        NumberStyle style;
        Article line;
        const char* shown;
    } cases[] = {
        {NumberStyle::French, stockLine("Sel", -8, 1.35, SaleLine), "Vente · Sel · quantité 8 · prix 1,35"},
        {NumberStyle::French, stockLine("Riz", 5, 1205.8, PurchaseLine),
         "Achat · Riz · quantité 5 · prix 1\u202f205,8"},
        {NumberStyle::French, stockLine("Thé", -3, 2, EntryLine), "Inventaire · Thé · quantité -3 · prix 2"},
        {NumberStyle::English, stockLine("Sel", -8, 1.35, SaleLine), "Vente · Sel · quantité 8 · prix 1.35"},
        {NumberStyle::English, stockLine("Riz", 5, 1205.8, PurchaseLine),
         "Achat · Riz · quantité 5 · prix 1,205.8"},
    };
    for (const auto& c : cases) {
        setNumberStyle(c.style);
        EXPECT_TRUE(ReviewScreen::describe(c.line).startsWith(QString::fromUtf8(c.shown)))
            << ReviewScreen::describe(c.line).toStdString();
    }
    setNumberStyle(NumberStyle::French); // as the other tests run
}
