// A shop put on a server from the shop dialog's "Avancé" part, as a user does it. Needs the test
// cluster (BOUTIQUIER_TEST_PG).
#include "core/AppState.h"
#include "db/StockDatabase.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/ShopDialog.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/GuiFixture.h"
#include "support/TestServer.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class ServerShopDialogTest : public GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        const std::optional<QString> cluster = testServer();
        if (!cluster)
            return;
        server = *cluster;
        startWith(QStringLiteral(
            R"({"boutiques":[{"id":"a","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"0"})"));
        ASSERT_TRUE(waitUntil([&] { return home() && !home()->isLoading(); }));
    }
    HomeScreen* home() const { return find<HomeScreen>("homeScreen"); }
    ShopDialog* openAddDialog() {
        click(find<QPushButton>("addShopButton"));
        auto* dialog = root()->findChild<ShopDialog*>("shopDialog");
        click(dialog->findChild<QPushButton*>("advancedToggle"));
        return dialog;
    }
    QString server;
};

TEST_F(ServerShopDialogTest, AShopAddedOnAServerIsTestedStoredAndOpensFromIt) {
    QPointer<ShopDialog> dialog = openAddDialog();
    ASSERT_TRUE(dialog->findChild<QWidget*>("serverEdit")->isVisible());
    auto* result = dialog->findChild<QLabel*>("connectionResult");
    // An address that leads nowhere first: said in French, nothing stored.
    dialog->findChild<QLineEdit*>("serverEdit")
        ->setText("host=/nonexistent dbname=boutiquier connect_timeout=2");
    click(dialog->findChild<QPushButton*>("testConnectionButton"));
    ASSERT_TRUE(waitUntil([&] { return result->text().startsWith(QStringLiteral("❌")); }, 10000));
    EXPECT_TRUE(result->text().contains(QStringLiteral("connexion au serveur impossible")))
        << result->text().toStdString();

    dialog->findChild<QLineEdit*>("serverEdit")->setText(server);
    click(dialog->findChild<QPushButton*>("testConnectionButton"));
    ASSERT_TRUE(
        waitUntil([&] { return result->text().startsWith(QStringLiteral("✅ Connexion réussie")); }, 10000))
        << result->text().toStdString();
    type(dialog->nameEdit(), "Caisse deux");
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));

    const std::vector<Boutique> shops = await(loadBoutiques()); // as stored
    ASSERT_EQ(shops.size(), 2u);
    EXPECT_EQ(shops.back().serveur, server);
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath(shops.back().id))); // no file on this computer
    EXPECT_FALSE(shops.front().serveur.has_value());

    // Opened, its lists come from the server.
    await(selectBoutique(shops.back().id));
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    ArticleListView* list = find<ShopScreen>("shopScreen")->currentList();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 10000));
    EXPECT_FALSE(list->loadFailed());
}

TEST_F(ServerShopDialogTest, APasswordIsNeverStored) {
    QPointer<ShopDialog> dialog = openAddDialog();
    type(dialog->nameEdit(), "Caisse");
    dialog->findChild<QLineEdit*>("serverEdit")->setText(server + " password=secret");
    click(dialog->findChild<QPushButton*>("confirmButton"));
    QTest::qWait(50);
    ASSERT_TRUE(dialog && dialog->isVisible()); // stays open, says why
    EXPECT_TRUE(dialog->findChild<QLabel*>("dialogError")->text().contains(QStringLiteral("mot de passe")));
    EXPECT_EQ(await(loadBoutiques()).size(), 1u);
}

TEST_F(ServerShopDialogTest, TheServerOfAnExistingShopIsNotChangedBehindItsLines) {
    home()->openEditDialog(home()->shops().front());
    QPointer<ShopDialog> dialog = root()->findChild<ShopDialog*>("shopDialog");
    click(dialog->findChild<QPushButton*>("advancedToggle"));
    dialog->findChild<QLineEdit*>("serverEdit")->setText(server);
    click(dialog->findChild<QPushButton*>("confirmButton"));
    QTest::qWait(50);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_TRUE(dialog->findChild<QLabel*>("dialogError")->text().contains(QStringLiteral("resteraient")));
    EXPECT_FALSE(await(loadBoutiques()).front().serveur.has_value());
}
