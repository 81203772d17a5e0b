// "Postes et droits", the owner's page of a server, and what a till's window does when the owner
// gives or takes back its shop. The page's model on its own; the rest on the test cluster with real
// windows: the owner's page driven by its widgets' names, a till's window whose band comes and goes
// without a restart while its writes wait, kept.
#include "screens/server/TillsAndRightsScreen.h"
#include "db/ServerAccounts.h"
#include "db/ServerDirectory.h"
#include "db/ShopJournal.h"
#include "screens/home/HomeScreen.h"
#include "screens/server/TillAccountsModel.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/HistorySettings.h"
#include "store/ShopSync.h"
#include "support/GuiFixture.h"
#include "support/OwnerAccount.h"
#include "ui/BottomSheet.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace {
class TillsAndRightsWindowTest : public OwnerAccount<GuiFixture> {
  protected:
    // Starts the window on the server shop `shopId` through `connectionString`; gives its screen.
    ShopScreen* openOn(const QString& shopId, const QString& connectionString) {
        startWith(QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"%1","ville":"Lyon","serveur":"%2"}],)"
                                 R"("selectedBoutiqueId":"%1"})")
                      .arg(shopId, connectionString));
        EXPECT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
        return find<ShopScreen>("shopScreen");
    }
    // Types an inventory line in the screen's "Inventaires" and saves it.
    void typeLine(ShopScreen* screen, const QString& label) {
        screen->tabBar()->setCurrentIndex(Inventaires);
        ArticleListView* list = screen->currentList();
        ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 10000));
        int typed = 0;
        const QStringList texts{label, "10", "2", "20"};
        for (const char* name : {"labelFieldEdit", "quantityFieldEdit", "minimumFieldEdit", "priceFieldEdit"})
            type(list->findChild<QLineEdit*>(QString::fromLatin1(name)), texts[typed++]);
        click(list->findChild<QPushButton*>(QStringLiteral("saveButton")));
    }
    std::int64_t linesOnServer(const QString& shopId) {
        return admin->query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {shopId})
            .integer(0, 0);
    }
};

ServerAccounts::Account account(const QString& name, bool canLogIn, std::vector<QString> shops,
                                std::vector<ServerAccounts::TillReport> tills = {}) {
    return {name, canLogIn, std::move(shops), std::move(tills)};
}
} // namespace

// The model serves one row per account, the shops by their names, the tills' counts summed and
// told one by one in the tooltip, and keeps to the rules of a model through a reset.
TEST(TillAccountsModelTest, OneRowPerAccountWithItsShopsByNameAndItsTills) {
    TillAccountsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setAccounts(
        {account("caisse_nord", true, {"*", "b1"},
                 {{"Caisse 1", "b1", 1'700'000'000, 2, 1}, {"Caisse 2", "b1", 1'700'000'100, 3, 0}}),
         account("caisse_sud", false, {})},
        {{"b1", "Épicerie du Nord"}});
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), TillAccountsModel::ColumnCount);
    const auto text = [&](int row, int column, int role = Qt::DisplayRole) {
        return model.index(row, column).data(role).toString();
    };
    EXPECT_EQ(text(0, TillAccountsModel::Name), "caisse_nord");
    EXPECT_EQ(text(0, TillAccountsModel::Login), "Oui");
    EXPECT_EQ(text(1, TillAccountsModel::Login), "Désactivé");
    EXPECT_EQ(text(0, TillAccountsModel::Shops), "Toutes les boutiques, Épicerie du Nord");
    EXPECT_EQ(text(1, TillAccountsModel::Shops), "aucune");
    EXPECT_TRUE(text(0, TillAccountsModel::Tills).contains("Caisse 1 ("))
        << text(0, TillAccountsModel::Tills).toStdString();
    EXPECT_TRUE(text(0, TillAccountsModel::Tills).contains("Caisse 2 ("));
    EXPECT_EQ(text(0, TillAccountsModel::Waiting), "5");
    EXPECT_EQ(text(0, TillAccountsModel::ToReview), "1");
    const QString details = text(0, TillAccountsModel::Tills, Qt::ToolTipRole);
    EXPECT_TRUE(details.contains("Caisse 2 — Épicerie du Nord : synchronisé le ")) << details.toStdString();
    EXPECT_TRUE(details.contains("3 en attente, 0 à vérifier"));
    EXPECT_EQ(text(1, TillAccountsModel::Tills), "aucun pour l’instant");
    EXPECT_EQ(model.index(1, TillAccountsModel::Shops).data(TillAccountsModel::kAccountRole), "caisse_sud");
    EXPECT_EQ(model.rowOf("caisse_sud"), 1);
    EXPECT_EQ(model.rowOf("personne"), -1);
    model.setAccounts({}, {});
    EXPECT_EQ(model.rowCount(), 0);
}

// A till's window on a shop its account is not given says so; a line saved there waits on the till.
// The owner gives the shop: within seconds, without a restart, the band goes and the line reaches
// the server. The owner takes it back: the band comes back and the next line waits, kept, not set
// aside to review. The till said how its copy stands.
TEST_F(TillsAndRightsWindowTest, AShopGivenOrTakenBackReachesTheTillsOpenWindowAndItsWritesWait) {
    if (server.isEmpty())
        return;
    ShopScreen* screen = openOn(QStringLiteral("sud"), tillServer());
    ASSERT_NE(screen, nullptr);
    auto* band = screen->findChild<QLabel*>("ownerRightsNote");
    ASSERT_TRUE(waitUntil([&] { return band->isVisible(); }, 15000));
    EXPECT_FALSE(screen->findChild<QPushButton*>("tillsAndRightsButton")->isVisible());
    const std::shared_ptr<ShopSync> sync = ShopSync::openFor(QStringLiteral("sud"));
    ASSERT_NE(sync, nullptr);

    typeLine(screen, QStringLiteral("Riz"));
    ASSERT_TRUE(waitUntil([&] { return sync->state().value().waiting == 1; }, 10000));
    ASSERT_TRUE(
        waitUntil([&] { return band->text().contains("votre écriture en attente est gardée"); }, 10000))
        << band->text().toStdString();
    EXPECT_EQ(linesOnServer("sud"), 0);

    const auto owners = ownerConnection();
    ServerAccounts::giveShop(*owners, till, QStringLiteral("sud"));
    ASSERT_TRUE(waitUntil([&] { return !band->isVisible(); }, 15000)) << band->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return linesOnServer("sud") == 1; }, 15000));
    ASSERT_TRUE(waitUntil([&] { return sync->state().value().waiting == 0; }, 10000));

    ServerAccounts::withdrawShop(*owners, till, QStringLiteral("sud"));
    ASSERT_TRUE(waitUntil([&] { return band->isVisible(); }, 15000));
    typeLine(screen, QStringLiteral("Sucre"));
    ASSERT_TRUE(waitUntil([&] { return sync->state().value().waiting == 1; }, 10000));
    ASSERT_TRUE(
        waitUntil([&] { return band->text().contains("votre écriture en attente est gardée"); }, 10000));
    EXPECT_EQ(sync->state().value().toReview, 0);
    EXPECT_EQ(linesOnServer("sud"), 1);
    // Kept in the journal, under the till's own name on the server, and the owner's page says at once
    // what the till still holds.
    const ServerResult reported =
        admin->query("SELECT poste FROM boutiquier_postes WHERE compte = $1 AND boutique = 'sud'", {till});
    ASSERT_EQ(reported.rows(), 1);
    EXPECT_EQ(reported.texts(0).front(), HistorySettings::tillName());
    const auto waitingSaid = [&] {
        for (const ServerAccounts::Account& account : ServerAccounts::accounts(*owners))
            if (account.name == till)
                for (const ServerAccounts::TillReport& report : account.tills)
                    if (report.shopId == QLatin1String("sud"))
                        return report.waiting;
        return std::int64_t{-1};
    };
    ASSERT_TRUE(waitUntil([&] { return waitingSaid() == 1; }, 10000)) << waitingSaid();
    typeLine(screen, QStringLiteral("Thé"));
    ASSERT_TRUE(waitUntil([&] { return waitingSaid() == 2; }, 10000)) << waitingSaid();
}

// The owner's window shows its page from the shop's bar; a new account is made from its dialog
// (refused while the two passwords differ), given a shop, then stopped.
TEST_F(TillsAndRightsWindowTest, TheOwnerMakesAnAccountGivesItAShopAndStopsIt) {
    if (server.isEmpty())
        return;
    ServerDirectory::record(*admin, QStringLiteral("nord"), QStringLiteral("Épicerie du Nord"),
                            QStringLiteral("Lyon"));
    ShopScreen* screen = openOn(QStringLiteral("nord"), ownerServer());
    ASSERT_NE(screen, nullptr);
    auto* opening = screen->findChild<QPushButton*>("tillsAndRightsButton");
    ASSERT_TRUE(waitUntil([&] { return opening->isVisible(); }, 15000));
    // The owner's own account has the owner's rights on purpose: no warning on its screen.
    EXPECT_FALSE(screen->findChild<QLabel*>("ownerRightsNote")->isVisible());
    click(opening);
    TillsAndRightsScreen* page = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (page = find<TillsAndRightsScreen>("tillsAndRightsScreen")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOf(till) >= 0; }, 10000));
    auto* view = page->findChild<QTableView*>("accountsView");
    EXPECT_TRUE(
        view->model()->index(page->model()->rowOf(till), TillAccountsModel::Shops).data().toString() ==
        "Épicerie du Nord");

    const QString name = accountName(QStringLiteral("caisse_est"));
    click(page->findChild<QPushButton*>("newAccountButton"));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = find<QDialog>("newAccountDialog")) != nullptr; }));
    type(dialog->findChild<QLineEdit*>("accountNameField"), name);
    type(dialog->findChild<QLineEdit*>("accountPasswordField"), "Bonjour 2027");
    type(dialog->findChild<QLineEdit*>("accountPasswordAgainField"), "Bonjour 2028");
    click(dialog->findChild<QPushButton*>("createAccountButton"));
    auto* error = dialog->findChild<QLabel*>("dialogError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains("pas les mêmes")) << error->text().toStdString();
    dialog->findChild<QLineEdit*>("accountPasswordAgainField")->clear();
    type(dialog->findChild<QLineEdit*>("accountPasswordAgainField"), "Bonjour 2027");
    click(dialog->findChild<QPushButton*>("createAccountButton"));
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOf(name) >= 0; }, 10000));
    EXPECT_EQ(find<QDialog>("newAccountDialog"), nullptr);

    view->selectRow(page->model()->rowOf(name));
    confirmation.listChoice = 1; // after "Toutes les boutiques", the server's only shop
    click(page->findChild<QPushButton*>("giveShopButton"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return admin
                       ->query(
                           "SELECT count(*) FROM boutiquier_acces WHERE caisse = $1 AND boutique = 'nord'",
                           {name})
                       .integer(0, 0) == 1;
        },
        10000));
    ASSERT_FALSE(confirmation.lists.empty());
    EXPECT_EQ(confirmation.lists.back(), (QStringList{"Toutes les boutiques", "Épicerie du Nord (Lyon)"}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const int row = page->model()->rowOf(name);
            return row >= 0 && view->model()->index(row, TillAccountsModel::Shops).data().toString() ==
                                   "Épicerie du Nord";
        },
        10000));
    // Asked again, the shop it holds is no longer offered.
    view->selectRow(page->model()->rowOf(name));
    confirmation.listChoice = std::nullopt;
    click(page->findChild<QPushButton*>("giveShopButton"));
    EXPECT_EQ(confirmation.lists.back(), (QStringList{"Toutes les boutiques"}));

    view->selectRow(page->model()->rowOf(name));
    auto* disable = page->findChild<QPushButton*>("disableAccountButton");
    EXPECT_EQ(disable->text(), "Désactiver");
    click(disable);
    ASSERT_TRUE(waitUntil(
        [&] {
            return admin->query("SELECT rolcanlogin FROM pg_roles WHERE rolname = $1", {name}).text(0, 0) ==
                   "f";
        },
        10000));
    ASSERT_TRUE(waitUntil([&] { return disable->text() == "Réactiver"; }, 10000));
}

// A till's account opening the page is told it is the owner's, and can change nothing.
TEST_F(TillsAndRightsWindowTest, ATillsAccountIsToldOnlyTheOwnerAdministersTheTills) {
    if (server.isEmpty())
        return;
    TillsAndRightsScreen page(tillServer());
    page.show();
    auto* note = page.findChild<QLabel*>("tillsAndRightsNote");
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }, 10000));
    EXPECT_TRUE(note->text().contains("Seul le compte du propriétaire administre les postes"))
        << note->text().toStdString();
    for (const char* name : {"newAccountButton", "giveShopButton", "withdrawShopButton",
                             "disableAccountButton", "removeShopButton"})
        EXPECT_FALSE(page.findChild<QPushButton*>(name)->isEnabled()) << name;
    EXPECT_EQ(page.model()->rowCount(), 0);
}

// The chooser's menu of a server shop opens the page of that shop's server; a shop file's has no
// such entry.
TEST_F(TillsAndRightsWindowTest, AServerShopsMenuInTheChooserOpensThePage) {
    if (server.isEmpty())
        return;
    startWith(QStringLiteral(R"({"boutiques":[{"id":"nord","nom":"Nord","ville":"Lyon","serveur":"%1"},)"
                             R"({"id":"fichier","nom":"Fichier","ville":"Lyon"}]})")
                  .arg(ownerServer()));
    HomeScreen* home = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (home = find<HomeScreen>("homeScreen")) && !home->isLoading(); }, 10000));
    Boutique fileShop;
    fileShop.id = "fichier";
    fileShop.nom = "Fichier";
    home->openShopMenu(fileShop);
    auto* sheet = root()->findChild<BottomSheet*>("bottomSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QPushButton*>("tillsAndRightsEntry"), nullptr);
    sheet->deleteLater();
    ASSERT_TRUE(waitUntil([&] { return root()->findChild<BottomSheet*>("bottomSheet") == nullptr; }));

    Boutique serverShop = fileShop;
    serverShop.id = "nord";
    serverShop.serveur = ownerServer();
    home->openShopMenu(serverShop);
    sheet = root()->findChild<BottomSheet*>("bottomSheet");
    ASSERT_NE(sheet, nullptr);
    auto* entry = sheet->findChild<QPushButton*>("tillsAndRightsEntry");
    ASSERT_NE(entry, nullptr);
    entry->click();
    TillsAndRightsScreen* page = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (page = find<TillsAndRightsScreen>("tillsAndRightsScreen")) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return page->model()->rowOf(till) >= 0; }, 10000));
}
