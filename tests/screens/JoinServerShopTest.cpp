// A second till joins the shops another till put on the server, as a user does it: "Ajouter une
// boutique", "Avancé", the server, "Voir les boutiques du serveur", a shop picked, "Ouvrir cette
// boutique"; the chooser follows the names the server holds; "Toute l'entreprise" adds the
// server's other shops at once; a removed shop says so. Needs the test cluster; each test has a
// database and a till's account of its own.
#include "db/ServerDirectory.h"
#include "screens/company/CompanyScreen.h"
#include "screens/company/CompanyTableModel.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/ServerShopsModel.h"
#include "screens/home/ShopDialog.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ArticleTableModel.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/PreparedServer.h"
#include "support/ShopLists.h"
#include "ui/Card.h"
#include "ui/TransientMessage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {
class JoinServerShopTest : public PreparedServer<GuiFixture> {
  protected:
    // Another till made these shops on the server and sold from them; the owner gave them to the
    // till's account.
    void ownerMakes(const QString& id, const QString& nom, const QString& ville, int lines) {
        ServerDirectory::record(*admin, id, nom, ville);
        for (int n = 0; n < lines; ++n)
            write(*admin, id, LineWrite::Insert,
                  stockLine(QStringLiteral("Article %1").arg(n + 1), 5, 1.5, EntryLine));
        admin->execute("INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, $2)", {till, id});
    }
    void startHome(const QString& json) {
        startWith(json);
        ASSERT_TRUE(waitUntil([&] { return home() && !home()->isLoading(); }));
    }
    HomeScreen* home() const { return find<HomeScreen>("homeScreen"); }
    ShopDialog* openJoinDialog() {
        click(find<QPushButton>("addShopButton"));
        auto* dialog = root()->findChild<ShopDialog*>("shopDialog");
        click(dialog->findChild<QPushButton*>("advancedToggle"));
        type(dialog->findChild<QLineEdit*>("serverEdit"), tillServer());
        return dialog;
    }
    static QTableView* listed(ShopDialog* dialog) {
        return dialog->findChild<QTableView*>("serverShopsView");
    }
    QString cardTitle(const QString& id) const {
        for (Card* card : root()->findChildren<Card*>())
            if (card->property("recordId").toString() == id && !card->isHidden())
                return card->findChild<QLabel*>("cardTitle")->text() + QStringLiteral(" / ") +
                       card->findChild<QLabel*>("cardSubtitle")->text();
        return {};
    }
    const QString here =
        QStringLiteral(R"({"boutiques":[{"id":"ici","nom":"Ici","ville":""}],"selectedBoutiqueId":"0"})");
};
} // namespace

TEST_F(JoinServerShopTest, ATillJoinsAShopOfTheServerAndOpensItWithItsLines) {
    if (server.isEmpty())
        return;
    ownerMakes(QStringLiteral("gare"), QStringLiteral("Gare"), QStringLiteral("Nantes"), 1);
    ownerMakes(QStringLiteral("sud"), QStringLiteral("Sud"), QStringLiteral("Marseille"), 3);
    startHome(here);
    QPointer<ShopDialog> dialog = openJoinDialog();
    auto* confirm = dialog->findChild<QPushButton*>("confirmButton");
    EXPECT_EQ(confirm->text(), QStringLiteral("Nouvelle boutique sur ce serveur"));
    click(dialog->findChild<QPushButton*>("listServerShopsButton"));
    QTableView* view = listed(dialog);
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->model()->rowCount() == 2; }, 10000));
    EXPECT_EQ(view->model()->index(1, ServerShopsModel::Name).data().toString(), QStringLiteral("Sud"));
    EXPECT_EQ(view->model()->index(1, ServerShopsModel::Lines).data().toString(), QStringLiteral("3"));

    // "Sud" picked, opened: its id, name and town with this server, and its screen with its lines.
    view->setCurrentIndex(view->model()->index(1, 0));
    click(dialog->findChild<QPushButton*>("joinShopButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    EXPECT_EQ(await(loadBoutiques()).back(), (Boutique{QStringLiteral("sud"), QStringLiteral("Sud"),
                                                       QStringLiteral("Marseille"), tillServer()}));
    ArticleListView* list = find<ShopScreen>("shopScreen")->currentList();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading() && list->model()->rowCount() == 3; }, 10000))
        << list->model()->rowCount();
    EXPECT_FALSE(list->loadFailed());
}

// The connection tested says how many shops of the server this till lacks; Enter on a row of the
// list opens it; a shop the till has is marked and cannot be opened twice.
TEST_F(JoinServerShopTest, TestingTheConnectionListsTheShopsAndEnterOpensOne) {
    if (server.isEmpty())
        return;
    ownerMakes(QStringLiteral("sud"), QStringLiteral("Sud"), QStringLiteral("Marseille"), 2);
    ownerMakes(QStringLiteral("gare"), QStringLiteral("Gare"), QStringLiteral("Nantes"), 1);
    startHome(QStringLiteral(R"({"boutiques":[{"id":"gare","nom":"Gare","ville":"Nantes","serveur":"%1"}],)"
                             R"("selectedBoutiqueId":"0"})")
                  .arg(tillServer()));
    QPointer<ShopDialog> dialog = openJoinDialog();
    click(dialog->findChild<QPushButton*>("testConnectionButton"));
    auto* result = dialog->findChild<QLabel*>("connectionResult");
    ASSERT_TRUE(
        waitUntil([&] { return result->text().contains(QStringLiteral("pas encore sur ce poste")); }, 10000))
        << result->text().toStdString();
    EXPECT_TRUE(
        result->text().contains(QStringLiteral("Une boutique de ce serveur n’est pas encore sur ce poste")));
    click(dialog->findChild<QPushButton*>("listServerShopsButton"));
    QTableView* view = listed(dialog);
    ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->model()->rowCount() == 2; }, 10000));
    EXPECT_TRUE(view->model()
                    ->index(0, ServerShopsModel::Name)
                    .data()
                    .toString()
                    .contains(QStringLiteral("déjà sur ce poste")));
    // The shop this till lacks is picked already: Enter opens it.
    EXPECT_EQ(view->currentIndex().row(), 1);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }, 10000));
    const std::vector<Boutique> stored = await(loadBoutiques());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.back().id, QStringLiteral("sud"));
}

TEST_F(JoinServerShopTest, AnAccountGivenNoShopIsToldWhoGivesItOne) {
    if (server.isEmpty())
        return;
    ServerDirectory::record(*admin, QStringLiteral("autre"), QStringLiteral("Autre"), {}); // not given
    startHome(here);
    QPointer<ShopDialog> dialog = openJoinDialog();
    click(dialog->findChild<QPushButton*>("listServerShopsButton"));
    auto* message = dialog->findChild<QLabel*>("serverShopsMessage");
    ASSERT_TRUE(waitUntil([&] { return message->text().startsWith(QStringLiteral("Ce compte")); }, 10000))
        << message->text().toStdString();
    EXPECT_EQ(message->text(),
              QStringLiteral("Ce compte n’a encore aucune boutique sur ce serveur : le propriétaire "
                             "lui en donne une dans « Postes et droits »."));
    EXPECT_FALSE(listed(dialog)->isVisible());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("joinShopButton")->isEnabled());
    click(root()->findChild<QDialog*>("serverShopsDialog")->findChild<QPushButton*>("cancelButton"));
    ASSERT_TRUE(waitUntil([&] { return !root()->findChild<QDialog*>("serverShopsDialog"); }));
    ASSERT_TRUE(dialog && dialog->isVisible());
    // Without a server, the dialog makes a shop of this till.
    dialog->findChild<QLineEdit*>("serverEdit")->clear();
    EXPECT_EQ(dialog->findChild<QPushButton*>("confirmButton")->text(), QStringLiteral("Créer"));
}

// Another till renamed a shop on the server: this till's chooser shows the new name, and keeps
// it; a shop removed from the server says so on its card.
TEST_F(JoinServerShopTest, TheChooserShowsTheNamesTheServerHolds) {
    if (server.isEmpty())
        return;
    ownerMakes(QStringLiteral("sud"), QStringLiteral("Sud-Ouest"), QStringLiteral("Toulouse"), 1);
    ownerMakes(QStringLiteral("gare"), QStringLiteral("Gare"), QStringLiteral("Nantes"), 1);
    ServerDirectory::markRemoved(*admin, QStringLiteral("gare"));
    startHome(QStringLiteral(
                  R"({"boutiques":[{"id":"sud","nom":"Sud","ville":"Marseille","serveur":"%1"},)"
                  R"({"id":"gare","nom":"Gare","ville":"Nantes","serveur":"%1"}],"selectedBoutiqueId":"0"})")
                  .arg(tillServer()));
    EXPECT_TRUE(waitUntil(
        [&] { return cardTitle(QStringLiteral("sud")) == QStringLiteral("Sud-Ouest / Toulouse"); }, 10000))
        << cardTitle(QStringLiteral("sud")).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return cardTitle(QStringLiteral("gare")) == QStringLiteral("Gare / Nantes — supprimée du serveur");
    })) << cardTitle(QStringLiteral("gare")).toStdString();
    EXPECT_EQ(await(loadBoutiques()).front().nom, QStringLiteral("Sud-Ouest"));
}

TEST_F(JoinServerShopTest, TheCompanyViewAddsEveryShopOfTheServer) {
    if (server.isEmpty())
        return;
    ownerMakes(QStringLiteral("sud"), QStringLiteral("Sud"), {}, 1);
    ownerMakes(QStringLiteral("gare"), QStringLiteral("Gare"), {}, 2);
    ownerMakes(QStringLiteral("port"), QStringLiteral("Port"), {}, 1);
    startHome(QStringLiteral(R"({"boutiques":[{"id":"sud","nom":"Sud","ville":"","serveur":"%1"},)"
                             R"({"id":"ici","nom":"Ici","ville":""}],"selectedBoutiqueId":"0"})")
                  .arg(tillServer()));
    click(find<QPushButton>("companyButton"));
    ASSERT_TRUE(waitUntil([&] { return find<CompanyScreen>("companyScreen") != nullptr; }));
    QPushButton* all = find<QPushButton>("joinAllServerShopsButton");
    ASSERT_TRUE(waitUntil([&] { return all->isVisible(); }, 10000));
    EXPECT_EQ(all->text(), QStringLiteral("Ajouter les 2 boutiques du serveur"));
    QPointer<CompanyScreen> first = find<CompanyScreen>("companyScreen");
    click(all);
    // The view opens again on every shop: the two added read as the others.
    ASSERT_TRUE(waitUntil(
        [&] {
            CompanyScreen* company = find<CompanyScreen>("companyScreen");
            if (first || !company || !company->isComplete())
                return false;
            QStringList titles;
            for (int c = 0; c < company->model()->columnCount(); ++c)
                titles << company->model()->headerData(c, Qt::Horizontal).toString();
            return titles.contains(QStringLiteral("Gare")) && titles.contains(QStringLiteral("Port"));
        },
        10000));
    QStringList ids;
    for (const Boutique& shop : await(loadBoutiques()))
        ids << shop.id;
    EXPECT_EQ(ids, (QStringList{"sud", "ici", "gare", "port"}));
    EXPECT_FALSE(find<CompanyScreen>("companyScreen")
                     ->findChild<QPushButton*>("joinAllServerShopsButton")
                     ->isVisible());
}

// A shop removed from the server while it is open: its screen says so.
TEST_F(JoinServerShopTest, AShopRemovedFromTheServerSaysSoOnItsScreen) {
    if (server.isEmpty())
        return;
    ownerMakes(QStringLiteral("sud"), QStringLiteral("Sud"), {}, 1);
    ServerDirectory::markRemoved(*admin, QStringLiteral("sud"));
    startWith(
        QStringLiteral(
            R"({"boutiques":[{"id":"sud","nom":"Sud","ville":"","serveur":"%1"}],"selectedBoutiqueId":"sud"})")
            .arg(tillServer()));
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    auto* note = find<QLabel>("ownerRightsNote");
    ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }, 10000));
    EXPECT_TRUE(note->text().contains(QStringLiteral("La boutique « Sud » a été supprimée du serveur")))
        << note->text().toStdString();
}

// A shop made on the server under the name of another of its shops is made, and the window says so.
TEST_F(JoinServerShopTest, ANewShopBearingTheNameOfAnotherOnTheServerIsSaid) {
    if (server.isEmpty())
        return;
    ServerDirectory::record(*admin, QStringLiteral("sud"), QStringLiteral("Sud"), {});
    startHome(here);
    click(find<QPushButton>("addShopButton"));
    QPointer<ShopDialog> dialog = root()->findChild<ShopDialog*>("shopDialog");
    click(dialog->findChild<QPushButton*>("advancedToggle"));
    dialog->findChild<QLineEdit*>("serverEdit")->setText(onDatabase()); // the owner's account
    type(dialog->nameEdit(), "sud");
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000));
    auto* message = TransientMessage::current(root());
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(
        message->text().contains(QStringLiteral("une autre boutique « sud » existe déjà sur ce serveur")))
        << message->text().toStdString();
    EXPECT_EQ(await(loadBoutiques()).size(), 2u);
}
