#include "screens/home/HomeScreen.h"
#include "app/AppRoot.h"
#include "core/AppState.h"
#include "db/ArticleSchema.h"
#include "db/AutomaticBackup.h"
#include "db/StockDatabase.h"
#include "screens/home/ShopDialog.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ArticleTableModel.h"
#include "screens/stock/ShopScreen.h"
#include "screens/web/WebPageScreen.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/Fakes.h"
#include "support/GuiFixture.h"
#include "support/SqliteFile.h"
#include "ui/BottomSheet.h"
#include "ui/Card.h"
#include "ui/PageStack.h"
#include "ui/TransientMessage.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
// A selected id of "0" stands for no shop chosen, so a start on this record lands on the chooser
// rather than in "a" or "b".
const char* kTwoShops =
    R"({"boutiques":[{"id":"a","nom":"Centre","ville":"Lyon"},{"id":"b","nom":"Gare","ville":"Nîmes"}],"selectedBoutiqueId":"0"})";
}

class HomeScreenTest : public GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // The factory is global, so each test puts in its own, which hands out a fake view and
        // remembers it in lastView for later checks.
        webViewFactory() = [this] {
            auto view = std::make_unique<FakeWebView>();
            // The raw pointer is taken before the move; ownership goes to the caller of the
            // factory, so lastView may be read only while the page that holds the view is alive.
            lastView = view.get();
            return std::unique_ptr<WebView>(std::move(view));
        };
    }
    void TearDown() override {
        GuiFixture::TearDown();
        // The lambda set in SetUp() captured this test object, which is about to be destroyed.
        // Replacing it keeps a later call of the factory from writing to a dead lastView.
        webViewFactory() = [] { return std::unique_ptr<WebView>(new FakeWebView); };
    }

    HomeScreen* home() const { return find<HomeScreen>("homeScreen"); }
    // Returns once the chooser has finished loading, so a test can read shops() and the cards
    // straight away. It needs a record that opens on the chooser; tests that start elsewhere call
    // startWith() themselves.
    void startHome(const char* json) {
        startWith(QString::fromUtf8(json));
        ASSERT_NE(home(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !home()->isLoading(); }));
    }
    // Finds shop and link cards alike by accessible name, which is the title shown. Hidden cards
    // are passed over and no match gives null, so a test can also use it to ask whether a card is
    // there.
    Card* card(const QString& title) const {
        for (Card* c : root()->findChildren<Card*>())
            if (c->accessibleName() == title && c->isVisible())
                return c;
        return nullptr;
    }
    QStringList shopCardTitles() const {
        QStringList titles;
        // A non-empty "recordId" tells shop cards from the other cards in the area. isHidden()
        // looks at the card's own state and not its parents', and the titles come in child order,
        // which the tests compare exactly.
        for (Card* c : home()->findChild<QWidget*>("shopArea")->findChildren<Card*>())
            if (!c->property("recordId").toString().isEmpty() && !c->isHidden())
                titles << c->accessibleName();
        return titles;
    }
    // Gives null once the sheet has left the widget tree, which is why tests wait for nullptr to
    // know that the menu has closed.
    BottomSheet* sheet() const { return root()->findChild<BottomSheet*>("bottomSheet"); }
    ShopDialog* dialog() const { return root()->findChild<ShopDialog*>("shopDialog"); }
    // An empty string means that no message is showing, so waits can call contains() on the result
    // without a null check.
    QString message() const {
        auto* m = TransientMessage::current(root());
        return m ? m->text() : QString();
    }

    FakeWebView* lastView = nullptr;
};

TEST_F(HomeScreenTest, ASelectionOfZeroStartsOnTheChooserWithItsCards) {
    startHome(kTwoShops);
    EXPECT_EQ(shopCardTitles(), QStringList({"Centre", "Gare"}));
    ASSERT_NE(card("Dorvel Online"), nullptr);
    EXPECT_NE(card("Kalvane Pro"), nullptr);
    EXPECT_EQ(card("Gare")->size(), QSize(160, 220));
    EXPECT_FALSE(home()->findChild<QLabel*>("noShopText")->isVisible());
    // Links reuse the Boutique type, with the web address in `id` where a shop has its identifier.
    for (const Boutique& link : HomeScreen::webLinks())
        EXPECT_TRUE(link.id.startsWith("https://"));
}

TEST_F(HomeScreenTest, DeletingTheLastShopShowsTheEmptyText) {
    startHome(R"({"boutiques":[{"id":"a","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"0"})");
    EXPECT_EQ(card("Centre")->toolTip(), "Double-clic pour ouvrir");
    home()->openShopMenu(home()->shops()[0]);
    // The menu says which shop it acts on.
    EXPECT_EQ(sheet()->findChild<QLabel*>("sheetTitle")->text(), "Centre");
    click(sheet()->findChild<QPushButton*>("deleteEntry"));
    ASSERT_TRUE(waitUntil([&] { return home()->shops().empty(); }));
    EXPECT_TRUE(home()->findChild<QLabel*>("noShopText")->isVisible());
    EXPECT_TRUE(find<QPushButton>("addShopButton")->isVisible());
    EXPECT_NE(card("Kalvane Pro"), nullptr);
    // The whole text is compared: the list must be written as an empty array, not left out, and
    // the selection must still be "0".
    EXPECT_EQ(storedEntreprise(), R"({"boutiques":[],"selectedBoutiqueId":"0"})");
}

TEST_F(HomeScreenTest, DeletingAShopAsksFirstKeepsItsFileAndShowsAFailedWrite) {
    startHome(kTwoShops);
    // Gives "a" a real file, so that the last check of this test, that the file outlives the
    // deletion, has something to find.
    await(StockDatabase::createShopDatabase("a"));
    home()->openShopMenu(home()->shops()[0]);
    confirmation.answer = false;
    click(sheet()->findChild<QPushButton*>("deleteEntry"));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    // The question is recorded even when the answer is no, and its text promises that the file
    // stays.
    EXPECT_EQ(confirmation.questions,
              QStringList("Supprimer la boutique « Centre » ? Son fichier reste sur ce poste."));
    EXPECT_EQ(shopCardTitles(), QStringList({"Centre", "Gare"}));

    // The preferences cannot be written: the window says so and the card stays.
    QFile::remove(preferencesPath());
    // A folder now stands where the preferences file goes, and the child folder keeps it from
    // being empty, so a write cannot simply put a file in its place.
    ASSERT_TRUE(QDir().mkpath(preferencesPath() + "/occupied"));
    confirmation.answer = true;
    home()->openShopMenu(home()->shops()[0]);
    click(sheet()->findChild<QPushButton*>("deleteEntry"));
    ASSERT_TRUE(
        waitUntil([&] { return message().contains("Vos modifications n'ont pas pu être enregistrées"); }));
    EXPECT_TRUE(TransientMessage::current(root())->property("failure").toBool());
    EXPECT_EQ(shopCardTitles(), QStringList({"Centre", "Gare"}));

    // With the folder gone the same deletion can be written, which shows that the failed attempt
    // left the shop in the list, ready for another try.
    QDir(preferencesPath()).removeRecursively();
    home()->openShopMenu(home()->shops()[0]);
    click(sheet()->findChild<QPushButton*>("deleteEntry"));
    ASSERT_TRUE(waitUntil([&] { return shopCardTitles() == QStringList("Gare"); }));
    EXPECT_TRUE(QFileInfo::exists(StockDatabase::shopFilePath("a")));
}

TEST_F(HomeScreenTest, TheShopMenuGoesWithTheChooser) {
    startHome(kTwoShops);
    home()->openShopMenu(home()->shops()[0]);
    // QPointer turns null when the sheet is destroyed. Looking it up again through sheet() would
    // not tell this menu from another one.
    QPointer<BottomSheet> menu = sheet();
    ASSERT_TRUE(menu);
    await(selectBoutique("b")); // the screen changes while the menu is open
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr && !home(); }));
    ASSERT_TRUE(waitUntil([&] { return menu.isNull(); }));
}

TEST_F(HomeScreenTest, ClosingTheNewShopDialogWhileItSavesStillAddsTheCard) {
    startHome(kTwoShops);
    click(find<QPushButton>("addShopButton"));
    type(dialog()->nameEdit(), "Port");
    click(dialog()->findChild<QPushButton*>("confirmButton"));
    QPointer<ShopDialog> open = dialog();
    QTest::keyClick(open, Qt::Key_Escape);
    // Asks to close a second time, by direct call, while the save begun by the click may still be
    // running. Neither request may lose the new shop.
    open->reject();
    ASSERT_TRUE(waitUntil([&] { return open.isNull() || !open->isVisible(); }));
    // Read with no further wait: by the time the dialog is gone, the card must already be there,
    // after the two existing ones.
    EXPECT_EQ(shopCardTitles(), QStringList({"Centre", "Gare", "Port"}));
}

TEST_F(HomeScreenTest, SingleClickOpensTheMenuDoubleClickChoosesTheShop) {
    startHome(kTwoShops);
    QTest::mouseClick(card("Gare"), Qt::LeftButton);
    EXPECT_EQ(sheet(), nullptr); // not before the double-click interval
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_TRUE(sheet()->findChild<QPushButton*>("deleteEntry")->isVisible());
    EXPECT_EQ(sheet()->findChild<QPushButton*>("restoreEntry")->text(), "Restaurer depuis un fichier SQLite");
    // A click outside the sheet closes it.
    QTest::mouseClick(sheet(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));

    // A link card has no menu.
    QTest::mouseClick(card("Kalvane Pro"), Qt::LeftButton);
    // That nothing opens cannot be waited for as a condition, so the test lets the double-click
    // interval pass, plus 100 ms, until a delayed menu would have appeared.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(sheet(), nullptr);

    QTest::mouseDClick(card("Gare"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    EXPECT_EQ(message(), "✅ Gare sélectionnée");
    // The first click of a double click could have started the menu's delay. Waiting it out shows
    // that the choice of the shop cancelled it.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("b"));
}

TEST_F(HomeScreenTest, KeyboardOpensShopAndMenu) {
    startHome(kTwoShops);
    card("Centre")->setFocus();
    // Shift+F10 has no second click to wait for, so the menu must be there at once, unlike after a
    // mouse click.
    QTest::keyClick(card("Centre"), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(sheet(), nullptr);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    QTest::keyClick(card("Centre"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
}

TEST_F(HomeScreenTest, AddRenameAndDeleteUpdateTheCards) {
    startHome(kTwoShops);
    click(find<QPushButton>("addShopButton"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->windowTitle(), "Nouvelle boutique");
    type(dialog()->nameEdit(), "   ");
    click(dialog()->findChild<QPushButton*>("confirmButton"));
    QTest::qWait(10);
    ASSERT_NE(dialog(), nullptr); // a blank name does nothing
    // The spaces around the name are kept as typed: the card is titled " Port " and the message
    // has two spaces after its colon.
    type(dialog()->nameEdit(), " Port ");
    type(dialog()->townEdit(), "Sète");
    click(dialog()->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr || !dialog()->isVisible(); }));
    EXPECT_EQ(shopCardTitles(), QStringList({"Centre", "Gare", " Port "}));
    EXPECT_EQ(message(), "✅ Boutique ajoutée :  Port ");
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("0")); // not selected

    home()->openEditDialog(home()->shops()[0]);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->windowTitle(), "Modifier la boutique");
    EXPECT_EQ(dialog()->nameEdit()->text(), "Centre");
    // Editing accepts an empty name, where adding ignored a blank one: the dialog closes and the
    // record holds "nom":"" with id and town unchanged.
    type(dialog()->nameEdit(), "");
    click(dialog()->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr || !dialog()->isVisible(); }));
    EXPECT_EQ(home()->shops()[0].nom, "");
    EXPECT_TRUE(storedEntreprise().contains(R"({"id":"a","nom":"","ville":"Lyon"})"));

    home()->openShopMenu(home()->shops()[1]);
    click(sheet()->findChild<QPushButton*>("deleteEntry"));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    // Three shops less "b" leaves "a" and the added one; the stored record is checked too, so the
    // deletion is not only on screen.
    EXPECT_EQ(home()->shops().size(), 2u);
    EXPECT_FALSE(storedEntreprise().contains(R"("id":"b")"));
}

TEST_F(HomeScreenTest, DoubleClickOnALinkOpensTheWebPage) {
    startHome(kTwoShops);
    QTest::mouseDClick(card("Dorvel Online"), Qt::LeftButton);
    auto* page = find<WebPageScreen>("webPageScreen");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>("appBarTitle")->text(), "Dorvel Online");
    EXPECT_EQ(message(), "✅ Dorvel Online sélectionnée");
    ASSERT_TRUE(waitUntil([&] { return page->isReady(); }));
    // Exactly one address was loaded, that of the first link. The check waits for isReady()
    // because the view is made and loaded after the page appears.
    EXPECT_EQ(lastView->loaded, QStringList(HomeScreen::webLinks()[0].id));
    // A link is opened without becoming the selected shop, so the next start would still show the
    // chooser.
    EXPECT_TRUE(storedEntreprise().contains(R"("selectedBoutiqueId":"0")"));
    click(page->findChild<QWidget*>("backButton"));
    ASSERT_TRUE(waitUntil([&] { return find<WebPageScreen>("webPageScreen") == nullptr; }));
    EXPECT_NE(home(), nullptr);
}

// A listed shop whose file has gone, or was emptied to 0 bytes, is not opened as an empty shop:
// its newest daily copy is offered, or an empty start, or the way back to the chooser.
TEST_F(HomeScreenTest, AShopWhoseFileIsMissingOrEmptiedOffersItsNewestDailyCopy) {
    // Must be set before the start, so that the fixture does not make the file whose absence is
    // being tested.
    makeShopFiles = false;
    struct Case {
        const char* name;
        bool emptied;
        bool copies;
        // Position in the list of offered choices, or nullopt to go back. The meaning of 0 depends
        // on the copies: with one it restores and 1 starts empty; without one, starting empty is
        // the only choice and becomes 0.
        std::optional<int> choice;
        QStringList labels; // the shop's lines afterwards; "none" when no file is made
        bool onChooser;
    };
    const std::vector<Case> cases{
        {"missing, restored", false, true, 0, {"Riz"}, false},
        {"missing, started empty", false, true, 1, {}, false},
        {"missing, back", false, true, std::nullopt, {"none"}, true},
        {"missing without copy, started empty", false, false, 0, {}, false},
        {"missing without copy, back", false, false, std::nullopt, {"none"}, true},
        {"emptied, restored", true, true, 0, {"Riz"}, false},
        {"emptied, started empty", true, true, 1, {}, false},
        {"emptied, back", true, true, std::nullopt, {"emptied"}, true},
        {"emptied without copy, started empty", true, false, 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        const QString path = StockDatabase::shopFilePath("a");
        if (c.emptied) {
            // Opening for writing is enough to leave a file of 0 bytes; it closes at the end of
            // the block, before the application starts.
            QFile emptied(path);
            ASSERT_TRUE(emptied.open(QIODevice::WriteOnly));
        }
        // Two copies of the shop; the newer one made last.
        const QString older = automaticBackupFolder() + "/a_20240501.db";
        const QString newer = automaticBackupFolder() + "/a_20240502.db";
        if (c.copies) {
            QDir().mkpath(automaticBackupFolder());
            // Each copy holds one line with its own label, so finding "Riz" in the restored shop
            // proves that the newer copy was used and not "Vieux".
            for (const auto& [copy, label] : {std::pair{older, "Vieux"}, std::pair{newer, "Riz"}}) {
                sqliteExec(copy,
                           QString::fromStdString(ArticleSchema::createTable()) +
                               "; PRAGMA user_version = 1; INSERT INTO articles (libelle, quantite, prix, "
                               "date) VALUES ('" +
                               label + "', 1, 1.0, '2024-05-01T10:00:00.000')");
            }
            QFile file(older);
            // ReadWrite keeps the content, where WriteOnly would truncate the copy. The file has
            // to be open for setFileTime(), which moves the older copy three days back so that the
            // two times clearly differ.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                         QFileDevice::FileModificationTime));
            file.close();
        }
        // The fake outlives each case, so its records are emptied for the count of one question at
        // the end. The choice is set before startWith() because the question comes during the
        // start.
        confirmation.questions.clear();
        confirmation.choices.clear();
        confirmation.choice = c.choice;
        startWith(R"({"boutiques":[{"id":"a","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"a"})");
        ASSERT_TRUE(waitUntil([&] { return !confirmation.questions.isEmpty(); }));
        const QString shown = QDir::toNativeSeparators(path);
        // The day in the question comes from the file's modification time, not its name: for
        // a_20240502.db made during the test it is the day of the run, not 02/05/2024.
        const QString day = QFileInfo(newer).lastModified().date().toString("dd/MM/yyyy");
        const QString what =
            c.emptied ? "Le fichier de la boutique « Centre » est vide (0 octet) : " + shown +
                            "\n\nSon contenu a été perdu (coupure de courant, disque plein, outil de copie)."
                      : "Le fichier de la boutique « Centre » est introuvable : " + shown;
        EXPECT_EQ(confirmation.questions.first(),
                  what + (c.copies
                              ? "\n\nSa copie automatique la plus récente date du " + day +
                                    " : la restaurer, ou commencer la boutique vide ?"
                              : QString("\n\nElle n’a aucune copie automatique. Si elle avait des lignes, "
                                        "remettez son fichier en place ou restaurez une sauvegarde (« "
                                        "Restaurer » dans la liste des boutiques) ; sinon, commencez-la "
                                        "vide.")));
        EXPECT_EQ(confirmation.choices.front(),
                  c.copies ? QStringList({"Restaurer la copie du " + day, "Commencer vide"})
                           : QStringList("Commencer vide"));
        if (c.onChooser) {
            ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }));
            // The file is left as it was found.
            EXPECT_EQ(QFileInfo::exists(path), c.emptied);
            // QFileInfo gives size 0 for a missing file as well, so this one check fits both the
            // missing and the emptied case.
            EXPECT_EQ(QFileInfo(path).size(), 0);
        } else {
            auto* screen = find<ShopScreen>("shopScreen");
            ASSERT_NE(screen, nullptr);
            // The row count alone is not enough: for an empty start it is 0 from the beginning. A
            // size above 0 shows that the database has really been written.
            ASSERT_TRUE(waitUntil([&] {
                return screen->currentList() &&
                       screen->currentList()->model()->rowCount() == static_cast<int>(c.labels.size()) &&
                       QFileInfo(path).size() > 0;
            }));
            // The application's connection is closed first, so that the rows are then read from
            // the file by a separate connection.
            await(StockDatabase::instance().closeDatabase());
            EXPECT_EQ(sqliteRows(path, "SELECT libelle FROM articles"), c.labels);
            // The copies of the real lines stay.
            EXPECT_EQ(QFileInfo::exists(newer), c.copies);
        }
        EXPECT_EQ(confirmation.questions.size(), 1);
    }
}

TEST_F(HomeScreenTest, ASelectedShopTheRecordDoesNotListOpensTheChooserAndCannotBeSelected) {
    startWith(R"({"boutiques":[{"id":"a","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"gone"})");
    // The start does not go straight to the chooser here, since the record names a selected shop,
    // so its arrival is waited for.
    ASSERT_TRUE(waitUntil([&] { return home() != nullptr; }));
    // An unknown id must not leave a new, empty database behind under its name.
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath("gone")));
    const std::string error = awaitError(selectBoutique("gone"));
    EXPECT_NE(error.find("aucune boutique ne porte l’identifiant « gone »"), std::string::npos) << error;
    // The refusal depends on the list alone: after the error, a shop that the record does list can
    // still be selected.
    await(selectBoutique("a"));
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), QStringLiteral("a"));
}

// A company of many shops: the chooser comes with the first screenful of cards, the others follow
// a slice at a time; in the end every shop has its card, in order, and Tab goes through them from
// the first (which has the focus) to "Ajouter une boutique".
TEST_F(HomeScreenTest, ManyShopsGetEveryCardInOrderAndTabGoesThroughThem) {
    QString shops;
    QStringList titles;
    for (int s = 0; s < 100; ++s) {
        shops += QStringLiteral("%1{\"id\":\"b%2\",\"nom\":\"Boutique %2\",\"ville\":\"Lyon\"}")
                     .arg(s == 0 ? "" : ",")
                     .arg(s);
        titles << QStringLiteral("Boutique %1").arg(s);
    }
    startHome(("{\"boutiques\":[" + shops + "],\"selectedBoutiqueId\":\"0\"}").toUtf8().constData());
    ASSERT_TRUE(waitUntil([&] { return shopCardTitles().size() == 100; }));
    EXPECT_EQ(shopCardTitles(), titles);
    ASSERT_NE(card("Boutique 0"), nullptr);
    EXPECT_TRUE(card("Boutique 0")->hasFocus());
    QWidget* at = card("Boutique 0");
    QStringList tabbed;
    for (int s = 0; s < 100; ++s) {
        tabbed << at->accessibleName();
        do
            at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible());
    }
    EXPECT_EQ(tabbed, titles);
    EXPECT_EQ(at, home()->findChild<QWidget*>("addShopButton"));
}
