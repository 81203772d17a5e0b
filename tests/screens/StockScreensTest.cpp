#include "app/AppRoot.h"
#include "core/AppState.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/StockDatabase.h"
#include "model/AmountFormat.h"
#include "model/NumberReading.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/CriticalStockScreen.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ListReport.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/Fakes.h"
#include "support/FileSizeLimit.h"
#include "support/GuiFixture.h"
#include "support/SqliteFile.h"
#include "ui/ElidedLabel.h"
#include "ui/OutlinedField.h"
#include "ui/PageStack.h"
#include "ui/TransientMessage.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

#include <cmath>

#include <sqlite3.h>

namespace {
const char* kShop =
    R"({"boutiques":[{"id":"shop","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"shop"})";
} // namespace

class StockScreensTest : public GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        clock = std::make_unique<FakeClock>(*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22));
        startWith(QString::fromLatin1(kShop));
        ASSERT_NE(screen(), nullptr);
        waitForLoads(1);
    }
    void TearDown() override {
        clock.reset();
        GuiFixture::TearDown();
    }

    ShopScreen* screen() const { return find<ShopScreen>("shopScreen"); }
    ArticleListView* list() const { return screen()->currentList(); }
    EntryPanel* panel() const { return list()->entryPanel(); }
    QLineEdit* field(const char* name) const {
        return list()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) const {
        return list()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    int loads() const { return countLogs("fin -----------------"); }
    void waitForLoads(int count) {
        ASSERT_TRUE(waitUntil([&] { return loads() >= count; }));
    }

    void openTab(Tab tab) {
        const int before = loads();
        screen()->tabBar()->setCurrentIndex(tab);
        if (screen()->tabBar()->currentIndex() != tab)
            return;
        waitForLoads(before + 1);
    }
    // Fills the panel and presses the blue button; waits until the table has been reloaded.
    void save(const QString& label, const QString& quantity, const QString& price,
              const QString& minimum = {}) {
        type(field("labelFieldEdit"), label);
        type(field("quantityFieldEdit"), quantity);
        if (!minimum.isEmpty())
            type(field("minimumFieldEdit"), minimum);
        type(field("priceFieldEdit"), price);
        pressSave();
    }
    // Presses the blue button and waits for the reload, or for the refusal.
    void pressSave() {
        QSignalSpy shown(list(), &ArticleListView::linesShown);
        QSignalSpy refused(panel(), &EntryPanel::saveRefused);
        click(button("saveButton"));
        ASSERT_TRUE(waitUntil([&] { return shown.count() > 0 || refused.count() > 0; }));
    }
    QStringList column(int column) const {
        QStringList out;
        auto* model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->data(model->index(r, column), Qt::DisplayRole).toString();
        return out;
    }
    QString shopFile() const { return StockDatabase::shopFilePath("shop"); }

    std::unique_ptr<FakeClock> clock;
};

TEST_F(StockScreensTest, TheRoadOfOneSale) {
    EXPECT_EQ(screen()->findChild<QLabel*>("appBarTitle")->text(), "Centre");
    for (const char* button : {"accountsButton", "urgentStockButton", "backupButton", "exportButton"})
        EXPECT_FALSE(find<QPushButton>(button)->toolTip().isEmpty()) << button; // each says what it does
    QAbstractItemModelTester tester(list()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    openTab(Inventaires);
    save("Riz", "20", "2", "25");
    openTab(Achats);
    save("Riz", "10", "2");
    openTab(Ventes);
    QAbstractItemModelTester salesTester(list()->model(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    save("Riz", "5", "3");
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT quantite, type FROM articles WHERE type = 2"),
              QStringList("-5|2"));
    EXPECT_EQ(column(2), QStringList("5"));
    EXPECT_EQ(column(4), QStringList("17/05/2024"));

    openTab(Articles);
    EXPECT_EQ(column(1), QStringList("Riz"));
    EXPECT_EQ(column(2), QStringList("25"));
    EXPECT_EQ(column(0), QStringList("😡 Critique")); // 25 is not above the minimum of 25
    // The total of the stock view is each label's stock times the price of its row: 25 × 2.
    EXPECT_EQ(list()->findChild<QLabel*>("totalValue")->text(), "Valeur Total 50");

    click(find<QPushButton>("urgentStockButton"));
    auto* critical = find<CriticalStockScreen>("criticalStockScreen");
    ASSERT_NE(critical, nullptr);
    ASSERT_TRUE(waitUntil([&] { return critical->listView()->model()->rowCount() == 1; }));
    EXPECT_EQ(critical->findChild<QLabel*>("appBarTitle")->text(), "Stocks critiques");
    click(critical->findChild<QWidget*>("backButton"));
    ASSERT_TRUE(waitUntil([&] { return !find<CriticalStockScreen>("criticalStockScreen"); }));
    EXPECT_EQ(root()->pages()->currentIndex(), 0);
}

TEST_F(StockScreensTest, AnEmptyListSaysWhatToDo) {
    auto emptyText = [&]() -> QString {
        auto* text = list()->findChild<QLabel*>("emptyListText");
        return text && text->isVisible() ? text->text() : QString();
    };
    const std::vector<std::pair<Tab, const char*>> cases{
        {Articles, "Aucun article pour l’instant : ajoutez-en dans « Inventaires »."},
        {Inventaires, "Aucun article pour l’instant : tapez un libellé à droite."},
        {Achats, "Aucun achat pour l’instant : tapez un libellé à droite."},
        {Ventes, "Aucune vente pour l’instant : tapez un libellé à droite."}};
    for (const auto& [tab, text] : cases) {
        if (tab != Articles) // the tab the shop opens on
            openTab(tab);
        ASSERT_TRUE(waitUntil([&] { return !emptyText().isEmpty(); })) << tab;
        EXPECT_EQ(emptyText(), QString::fromUtf8(text)) << tab;
    }
    save("Riz", "2", "1");
    EXPECT_EQ(emptyText(), "");
    type(field("labelSearch"), "sel");
    EXPECT_EQ(emptyText(), "Aucune ligne ne correspond à la recherche.");
    type(field("labelSearch"), "");
    EXPECT_EQ(emptyText(), "");
}

TEST_F(StockScreensTest, PanelModesAndDeletion) {
    openTab(Achats);
    const int loadsOnOpening = loads();
    save("Farine", "3", "1.5");
    save("Sucre", "2", "1500");
    EXPECT_EQ(column(1), QStringList({"Sucre", "Farine"}));
    EXPECT_EQ(column(3), QStringList({"1\u202f500,0", "1,5"}));

    // Edit: the fields take the line, the buttons change.
    panel()->editLine(list()->model()->lineAt(1));
    EXPECT_EQ(field("labelFieldEdit")->text(), "Farine");
    EXPECT_EQ(field("priceFieldEdit")->text(), "1,5");
    EXPECT_EQ(button("saveButton")->text(), "Modifier");
    EXPECT_TRUE(button("cancelButton")->isVisible());
    EXPECT_EQ(list()->findChild<QLabel*>("amountLabel")->text(), "Montant: 4,5");

    clock->set(*LocalDateTime::fromParts(2024, 6, 1, 9, 0, 0));
    EXPECT_EQ(field("dateFieldEdit")->text(), "17/05/2024"); // the line's own day
    type(field("quantityFieldEdit"), "4");
    pressSave();
    // The row keeps its place and its day (corrected on 01/06, it still happened on 17/05); the
    // panel is back in add mode, so the next entry is a new line and never overwrites the one
    // just changed.
    EXPECT_EQ(button("saveButton")->text(), "Enregistrer");
    EXPECT_FALSE(button("cancelButton")->isVisible());
    EXPECT_FALSE(panel()->isModifying());
    EXPECT_EQ(column(2), QStringList({"2", "4"}));
    EXPECT_EQ(column(4), QStringList({"17/05/2024", "17/05/2024"}));
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT date FROM articles WHERE libelle = 'Farine'"),
              QStringList("2024-05-17T14:03:22.000"));
    EXPECT_EQ(list()->findChild<QLabel*>("amountLabel")->text(), "Montant: 0");
    save("Sel", "1", "1");
    EXPECT_EQ(column(1), QStringList({"Sel", "Sucre", "Farine"}));
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT libelle, quantite FROM articles ORDER BY id"),
              QStringList({"Farine|4", "Sucre|2", "Sel|1"}));
    panel()->editLine(list()->model()->lineAt(0));
    click(button("cancelButton"));
    EXPECT_EQ(button("saveButton")->text(), "Enregistrer");
    EXPECT_FALSE(button("cancelButton")->isVisible());
    EXPECT_EQ(field("labelFieldEdit")->text(), "");
    list()->confirmDelete(list()->model()->lineAt(0));
    click(list()->findChild<QDialog*>("confirmDeleteDialog")->findChild<QPushButton*>("confirmDeleteButton"));
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 2; }));

    // Delete: "Annuler" keeps the line, "Confirmer" removes it after the reload.
    for (const char* choice : {"cancelDeleteButton", "confirmDeleteButton"}) {
        list()->confirmDelete(list()->model()->lineAt(0));
        auto* dialog = list()->findChild<QDialog*>("confirmDeleteDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Confirmation");
        EXPECT_EQ(dialog->findChild<QLabel*>("confirmDeleteText")->text(),
                  "Voulez-vous vraiment supprimer cet article : Sucre — achat de 2 du 17/05/2024?");
        QSignalSpy shown(list(), &ArticleListView::linesShown);
        click(dialog->findChild<QPushButton*>(QString::fromLatin1(choice)));
        if (QString(choice) == "confirmDeleteButton") {
            ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }));
        }
        QTest::qWait(1);
    }
    EXPECT_EQ(column(1), QStringList("Farine"));
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT libelle FROM articles"), QStringList("Farine"));

    // For a few seconds the deletion can be undone: the line comes back with its id.
    auto* message = TransientMessage::current(list());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Ligne supprimée : Sucre");
    auto* undo = message->findChild<QPushButton*>("messageActionButton");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "Annuler");
    QSignalSpy shown(list(), &ArticleListView::linesShown);
    click(undo);
    ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }));
    EXPECT_EQ(column(1), QStringList({"Sucre", "Farine"}));
    // Saves, changes, deletions and the undo were put in place: the list was read once.
    EXPECT_EQ(loads(), loadsOnOpening);
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT id, libelle, quantite FROM articles ORDER BY id"),
              QStringList({"1|Farine|4", "2|Sucre|2"}));
}

TEST_F(StockScreensTest, SearchesCombineAndLeaveTheTotalAlone) {
    FakeDatePicker picker;
    openTab(Inventaires);
    save("Riz", "1", "1");
    save("Farine", "1", "2");
    clock->set(*LocalDateTime::fromParts(2024, 5, 18, 8, 0, 0));
    save("Sucre", "1", "3");
    save("Riz ", "1", "4"); // saved trimmed: the check refuses it as "Riz" exists
    EXPECT_EQ(list()->findChild<OutlinedField*>("labelField")->caption(), "Libellé — Ce nom existe déjà");
    EXPECT_EQ(list()->findChild<OutlinedField*>("labelField")->outlineColour(), QColor(244, 67, 54));
    EXPECT_EQ(field("quantityFieldEdit")->text(), "1"); // nothing written, fields kept
    save("Riz au lait", "1", "4");
    // Another label typed ends the warning: a caption never speaks of a text no longer there.
    EXPECT_EQ(list()->findChild<OutlinedField*>("labelField")->caption(), "Libellé*");
    EXPECT_EQ(column(1), QStringList({"Riz au lait", "Sucre", "Farine", "Riz"}));

    type(field("labelSearch"), "ri");
    EXPECT_EQ(column(1), QStringList({"Riz au lait", "Farine", "Riz"}));
    picker.next = QDate(2024, 5, 17);
    QTest::mouseClick(field("dateSearch"), Qt::LeftButton);
    EXPECT_EQ(picker.firsts.front(), QDate(2000, 1, 1));
    EXPECT_EQ(picker.lasts.front(), QDate(2100, 1, 1));
    EXPECT_EQ(field("dateSearch")->text(), "17/05/2024");
    EXPECT_EQ(column(1), QStringList({"Farine", "Riz"}));
    type(field("labelSearch"), "RIZ");
    EXPECT_EQ(column(1), QStringList("Riz"));
    picker.next.reset(); // closing the picker changes nothing
    QTest::mouseClick(field("dateSearch"), Qt::LeftButton);
    EXPECT_EQ(field("dateSearch")->text(), "17/05/2024");

    openTab(Articles);
    const QString total = list()->findChild<QLabel*>("totalValue")->text();
    EXPECT_EQ(total, "Valeur Total 10");
    type(field("labelSearch"), "zzz");
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_EQ(list()->findChild<QLabel*>("totalValue")->text(), total);
}

// The search finds a label as the suggestions do, letter case and accents aside, both ways.
TEST_F(StockScreensTest, TheLabelSearchSetsLetterCaseAndAccentsAside) {
    openTab(Achats);
    for (const char* label : {"Crème brûlée", "Café moulu", "Cafetière", "Œufs frais"})
        save(label, "1", "1");
    const struct {
        const char* typed;
        QStringList shown;
    } cases[] = {
        {"creme", {"Crème brûlée"}},           {"BRULEE", {"Crème brûlée"}},
        {"café", {"Cafetière", "Café moulu"}}, {"cafe", {"Cafetière", "Café moulu"}},
        {"CAFETIERE", {"Cafetière"}},          {"oeufs", {"Œufs frais"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(field("labelSearch"), QString::fromUtf8(c.typed));
        EXPECT_EQ(column(1), c.shown);
    }
}

TEST_F(StockScreensTest, InventoryNameCheckRefusesOnlyAnotherLineWithTheSameLabel) {
    openTab(Inventaires);
    save("", "1", "1"); // an empty label is refused even on an empty list
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles"), QStringList("0"));
    save("Riz au lait", "1", "1");
    save("riz", "2", "1"); // contained in another label: accepted
    EXPECT_EQ(column(1), QStringList({"riz", "Riz au lait"}));
    save(" RIZ ", "2", "1"); // the same label: refused
    EXPECT_EQ(list()->model()->rowCount(), 2);
    QTest::qWait(EntryPanel::kWarningMs + 600); // a coarse timer may fire up to 5 % late
    EXPECT_EQ(list()->findChild<OutlinedField*>("labelField")->caption(), "Libellé*");

    // A line keeps its own label when it is modified.
    panel()->editLine(list()->model()->lineAt(0));
    type(field("quantityFieldEdit"), "7");
    pressSave();
    EXPECT_EQ(column(2), QStringList({"7", "1"}));

    // In the other lists the same label is simply another line; an empty label is refused in
    // every list, with its own caption.
    openTab(Achats);
    save("Riz au lait", "1", "1");
    save("  ", "1", "1");
    EXPECT_EQ(list()->model()->rowCount(), 1);
    EXPECT_EQ(list()->findChild<OutlinedField*>("labelField")->caption(), "Libellé requis");
    EXPECT_EQ(field("quantityFieldEdit")->text(), "1");
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles WHERE type = 1"), QStringList("1"));
}

TEST_F(StockScreensTest, RowsShowTheirCells) {
    openTab(Ventes);
    save("Riz ", "3", "12.5");
    EXPECT_EQ(column(1), QStringList("Riz")); // stored trimmed
    const auto* model = list()->model();
    EXPECT_EQ(model->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "Actions");
    EXPECT_TRUE(model->headerData(5, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(model->index(0, 5), Qt::AccessibleTextRole).toString(), "Modifier, Supprimer");
    sqliteExec(shopFile(), "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES "
                           "('Sel ', -2, 1.0, '2024-05-17T10:00:00.000', 2)");
    openTab(Achats);
    openTab(Ventes);
    EXPECT_EQ(column(1), QStringList({"Sel ", "Riz"}));
    EXPECT_EQ(column(2), QStringList({"2", "3"}));
    model = list()->model();
    const QColor faint = model->data(model->index(0, 1), Qt::BackgroundRole).value<QColor>();
    EXPECT_EQ(faint.rgb(), QColor(244, 67, 54).rgb());
    EXPECT_NEAR(faint.alphaF(), 0.3, 0.01);
    EXPECT_FALSE(model->data(model->index(1, 1), Qt::BackgroundRole).isValid());
}

TEST_F(StockScreensTest, OpeningAShopMakesTheDaysCopyAndAFailureIsShownInRed) {
    // The shop opened by the fixture was copied once, behind its first list.
    ASSERT_TRUE(waitUntil([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
    const QString folder = supportDir() + "/sauvegardes";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList("shop_20240517.db"));

    // The next day, where the folder cannot be made: the shop opens and says why in red.
    click(find<QPushButton>("accountsButton"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("homeScreen") != nullptr; }));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocking(folder);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    clock->set(*LocalDateTime::fromParts(2024, 5, 18, 9, 0, 0));
    await(selectBoutique("shop"));
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    ASSERT_TRUE(waitUntil([&] {
        auto* message = TransientMessage::current(screen());
        return message && message->text().startsWith("❌ Sauvegarde automatique impossible");
    }));
    EXPECT_TRUE(TransientMessage::current(screen())->property("failure").toBool());
    EXPECT_FALSE(list()->loadFailed());
}

TEST_F(StockScreensTest, TheShownLinesExportToACsvFileAFrenchSpreadsheetReads) {
    sqliteExec(shopFile(),
               "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES "
               "('Thé \"vert\"; bio', -2, 12.5, '2024-05-17T10:00:00.000', 2, 0),"
               "('=SOMME(A1)', -1, 1500.0, '2024-05-16T10:00:00.000', 2, 0),"
               "('Riz', -3, 0.25, '2024-05-17T11:00:00.000', 2, 0),"
               "('deux\nlignes', 4, 2.0, '2024-05-15T11:00:00.000', 0, 9)");
    openTab(Ventes);
    // What the list shows, searches and sort applied, is what the file holds.
    list()->findChild<QLineEdit*>("dateSearch")->setText("2024-05-16 → 2024-05-17");
    list()->table()->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder); // "Prix"
    QString previous;
    auto exportShown = [&] {
        auto* action = screen()->findChild<QAction*>("exportCsvAction");
        EXPECT_NE(action, nullptr);
        action->trigger();
        EXPECT_TRUE(waitUntil([&] {
            auto* message = TransientMessage::current(screen());
            return message && message->text().startsWith("Export réussi ✅ : ") && message->text() != previous;
        }));
        previous = TransientMessage::current(screen())->text();
        return TransientMessage::current(screen())->text().mid(QString("Export réussi ✅ : ").size());
    };
    const QString path = exportShown();
    EXPECT_EQ(path, QDir::toNativeSeparators(downloadsDir() + "/Centre_Ventes_2024-05-17.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "ID;Libellé;Quantité;Prix;Date;Montant\r\n"
                                         "2;'=SOMME(A1);1;1500;16/05/2024;1500\r\n"
                                         "1;\"Thé \"\"vert\"\"; bio\";2;12,5;17/05/2024;25\r\n"
                                         "3;Riz;3;0,25;17/05/2024;0,75\r\n"));
    // A second export the same day never replaces the first.
    EXPECT_EQ(exportShown(), QDir::toNativeSeparators(downloadsDir() + "/Centre_Ventes_2024-05-17-2.csv"));

    // The critical page's file is a purchase list.
    click(find<QPushButton>("urgentStockButton"));
    auto* critical = find<CriticalStockScreen>("criticalStockScreen");
    ASSERT_NE(critical, nullptr);
    ASSERT_TRUE(waitUntil([&] { return critical->listView()->model()->rowCount() == 4; }));
    critical->findChild<QLineEdit*>("labelSearch")->setText("deux");
    critical->findChild<QAction*>("exportCsvAction")->trigger();
    ASSERT_TRUE(waitUntil([&] {
        auto* message = TransientMessage::current(critical);
        return message && message->text().contains("Stocks critiques");
    }));
    QFile purchase(downloadsDir() + "/Centre_Stocks critiques_2024-05-17.csv");
    ASSERT_TRUE(purchase.open(QIODevice::ReadOnly));
    EXPECT_EQ(purchase.readAll(), QByteArray("\xEF\xBB\xBF"
                                             "STATUS;Libellé;Quantité;Minimum;À commander;Prix;Montant\r\n"
                                             "😡 Critique;\"deux\nlignes\";4;9;6;2;8\r\n"));
}

// A price another program stored as infinity shows "⚠️ Hors limites", is left out of every total
// (counted apart), and the file exported says the same; amounts are rounded as on screen.
TEST_F(StockScreensTest, AnAmountOutOfRangeIsSaidAndLeftOutOfTotalsAndAmountsAreRounded) {
    sqliteExec(shopFile(),
               "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES "
               "('Riz', 3, 0.2, '2024-05-17T10:00:00.000', 1, 0),"
               "('Sel', 2, 9e999, '2024-05-17T11:00:00.000', 1, 0)");
    openTab(Achats);
    EXPECT_EQ(column(3), QStringList({"⚠️ Hors limites", "0,2"}));
    EXPECT_EQ(list()->findChild<QLabel*>("shownTotals")->text(),
              "2 lignes · Total 0,6 (1 ligne hors limites non comptée)");
    list()->findChild<QLineEdit*>("labelSearch")->setText("se");
    EXPECT_EQ(list()->findChild<QLabel*>("shownTotals")->text(),
              "1 ligne · Total 0 (1 ligne hors limites non comptée)");
    list()->findChild<QLineEdit*>("labelSearch")->setText("");
    screen()->findChild<QAction*>("exportCsvAction")->trigger();
    ASSERT_TRUE(waitUntil([&] {
        auto* message = TransientMessage::current(screen());
        return message && message->text().startsWith("Export réussi ✅ : ");
    }));
    QFile file(downloadsDir() + "/Centre_Achats_2024-05-17.csv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QString::fromUtf8("\xEF\xBB\xBF"
                                "ID;Libellé;Quantité;Prix;Date;Montant\r\n"
                                "2;Sel;2;⚠️ Hors limites;17/05/2024;⚠️ Hors limites\r\n"
                                "1;Riz;3;0,2;17/05/2024;0,6\r\n"));
    openTab(Articles);
    // The total shows once every row is counted (on a loaded machine, after the first rows).
    ASSERT_TRUE(waitUntil(
        [&] { return !list()->findChild<QLabel*>("totalValue")->text().startsWith("Chargement"); }));
    EXPECT_EQ(list()->findChild<QLabel*>("totalValue")->text(),
              "Valeur Total 0,6 (1 ligne hors limites non comptée)");
}

TEST_F(StockScreensTest, TheShownLinesMakeAPrintableReportOfFortyLinesAPage) {
    QString insert = "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES ";
    for (int i = 0; i < 200; ++i)
        insert += QString("%1('Article %2', -1, 2.5, '2024-05-17T10:00:00.000', 2)").arg(i ? "," : "").arg(i);
    sqliteExec(shopFile(), insert);
    openTab(Ventes);
    struct Case {
        const char* search;
        int pages;
    };
    // 200 lines: 5 pages; 11 lines (a search): 1; none: still one page, with the totals.
    const Case cases[] = {{"", 5}, {"Article 19", 1}, {"zzz", 1}};
    for (const Case& c : cases) {
        list()->findChild<QLineEdit*>("labelSearch")->setText(c.search);
        const QString before =
            TransientMessage::current(screen()) ? TransientMessage::current(screen())->text() : QString();
        screen()->findChild<QAction*>("exportPdfAction")->trigger();
        auto* message = TransientMessage::current(screen());
        ASSERT_NE(message, nullptr);
        ASSERT_TRUE(message->text().startsWith("Export réussi ✅ : ")) << message->text().toStdString();
        ASSERT_NE(message->text(), before);
        QFile pdf(message->text().mid(QString("Export réussi ✅ : ").size()));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
        const QByteArray bytes = pdf.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF")) << c.search;
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "),
                  c.pages)
            << c.search;
    }
    EXPECT_TRUE(QFileInfo::exists(downloadsDir() + "/Centre_Ventes_2024-05-17.pdf"));
    // The report adds each line's amount, which the window leaves to the totals.
    list()->findChild<QLineEdit*>("labelSearch")->clear();
    const ListReport::Content report =
        ListReport::fromModel(*list()->model(), "Centre", "Ventes", "", QDate());
    EXPECT_EQ(report.titles, QStringList({"ID", "Libellé", "Quantité", "Prix", "Date", "Montant"}));
    ASSERT_FALSE(report.rows.empty());
    EXPECT_EQ(report.rows.front().last(), "2,5");
    EXPECT_TRUE(QFileInfo::exists(downloadsDir() + "/Centre_Ventes_2024-05-17-3.pdf"));
    EXPECT_TRUE(confirmation.questions.isEmpty()); // 5 pages: nothing asked

    // A report of more than 50 pages is asked about first; "no" makes nothing.
    insert = "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES ";
    for (int i = 0; i < 2000; ++i)
        insert += QString("%1('Ligne %2', -1, 1.0, '2024-05-17T10:00:00.000', 2)").arg(i ? "," : "").arg(i);
    sqliteExec(shopFile(), insert);
    openTab(Achats);
    openTab(Ventes);
    confirmation.answer = false;
    screen()->findChild<QAction*>("exportPdfAction")->trigger();
    EXPECT_EQ(confirmation.questions,
              QStringList("Le rapport fera 55 pages ; la fenêtre attendra pendant qu’il se fait. Continuer ? "
                          "(Une recherche le raccourcit.)"));
    EXPECT_FALSE(QFileInfo::exists(downloadsDir() + "/Centre_Ventes_2024-05-17-4.pdf"));
}

TEST_F(StockScreensTest, TypingALabelProposesTheListsLabelsLetterCaseAndAccentsAside) {
    openTab(Achats);
    for (const char* label : {"Crème fraîche", "crêpe", "Café", "Œufs", "Sucre"})
        save(label, "1", "1");
    auto* completer = panel()->findChild<QCompleter*>("labelCompleter");
    ASSERT_NE(completer, nullptr);
    auto proposals = [&](const QString& typed) {
        field("labelFieldEdit")->clear();
        QTest::keyClicks(field("labelFieldEdit"), typed);
        return static_cast<QStringListModel*>(completer->model())->stringList();
    };
    const std::pair<const char*, QStringList> cases[] = {
        {"cre", {"Crème fraîche", "crêpe"}},
        {"CRÈ", {"Crème fraîche", "crêpe"}},
        {"crem", {"Crème fraîche"}},
        {"oe", {"Œufs"}},
        {"ca", {"Café"}},
        {"x", {}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(proposals(QString::fromUtf8(typed)), expected) << typed;
    // Picking one puts its exact spelling.
    proposals("cre");
    emit completer->activated(QStringLiteral("crêpe"));
    EXPECT_EQ(field("labelFieldEdit")->text(), "crêpe");
}

// The first purchase or sale of an article gets its label proposed from any list of the shop; a
// label spelt otherwise than the shop's, or new to the shop, is asked about before it is saved.
TEST_F(StockScreensTest, LabelsComeFromTheWholeShopAndANewOrMisspeltOneIsAskedAbout) {
    openTab(Inventaires);
    save("Farine de blé T55 1 kg", "10", "1", "5");
    openTab(Ventes);
    auto* completer = panel()->findChild<QCompleter*>("labelCompleter");
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(field("labelFieldEdit"), "far");
    EXPECT_EQ(static_cast<QStringListModel*>(completer->model())->stringList(),
              QStringList("Farine de blé T55 1 kg"));
    field("labelFieldEdit")->clear();

    // Another spelling: the shop's is offered first (Enter takes it).
    const QStringList shopSpelling{"Utiliser « Farine de blé T55 1 kg »", "Garder « farine de ble t55 1kg »"};
    confirmation.choice = std::nullopt; // Escape: nothing is written, the fields stay
    save("farine de ble t55 1kg", "1", "2");
    ASSERT_EQ(confirmation.choices.size(), 1u);
    EXPECT_EQ(confirmation.choices.back(), shopSpelling);
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles WHERE type = 2"), QStringList("0"));
    EXPECT_EQ(field("labelFieldEdit")->text(), "farine de ble t55 1kg");
    confirmation.choice = 0;
    pressSave();
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT libelle, quantite FROM articles WHERE type = 2"),
              QStringList("Farine de blé T55 1 kg|-1"));

    // A label the shop never had: asked once.
    confirmation.answer = false;
    save("Chocolat noir", "1", "3");
    EXPECT_EQ(confirmation.questions.back(),
              "« Chocolat noir » n'existe pas encore dans cette boutique. L'ajouter ?");
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles WHERE type = 2"), QStringList("1"));
    confirmation.answer = true;
    pressSave();
    const qsizetype asked = confirmation.questions.size();
    save("Chocolat noir", "1", "3");
    EXPECT_EQ(confirmation.questions.size(), asked); // known to the shop now
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles WHERE libelle = 'Chocolat noir'"),
              QStringList("2"));
    // An inventory line is how an article is made: no question.
    openTab(Inventaires);
    save("Levure", "1", "1");
    EXPECT_EQ(confirmation.questions.size(), asked);
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles WHERE libelle = 'Levure'"),
              QStringList("1"));
}

// A sale or a purchase proposes the label's newest price in its list (else, on a sale, the price
// "Articles" gives it); a price typed by the user is never replaced.
TEST_F(StockScreensTest, APriceIsProposedFromTheLabelsNewestLine) {
    openTab(Inventaires);
    save("Riz", "10", "1,2", "5");
    save("Sel", "10", "0,8", "4");
    // "Inventaires" shows each label's minimum.
    EXPECT_EQ(list()->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Minimum");
    EXPECT_EQ(column(3), QStringList({"4", "5"}));
    openTab(Ventes);
    const auto proposedFor = [&](const char* label) {
        type(field("labelFieldEdit"), QString::fromUtf8(label));
        QTest::qWait(400); // the label's stock is read after a pause in the typing
        return field("priceFieldEdit")->text();
    };
    EXPECT_EQ(proposedFor("Riz"), "1,2"); // no sale yet: the price "Articles" gives it
    save("Riz", "1", "2,5");
    save("Riz", "1", "2,75");
    EXPECT_EQ(proposedFor("Riz"), "2,75"); // its newest sale
    EXPECT_EQ(proposedFor("Sel"), "0,8");  // another label: the proposal follows
    EXPECT_EQ(proposedFor("Poivre"), "");  // nothing known
    type(field("priceFieldEdit"), "3");
    EXPECT_EQ(proposedFor("Riz"), "3"); // typed by the user: kept
    click(button("cancelButton"));
    openTab(Achats);
    save("Riz", "5", "0,9");
    EXPECT_EQ(proposedFor("Riz"), "0,9");
}

// The stock a label will have once a sale (or goods sent back) is saved, as it is typed; in red at
// or below the label's minimum, and below zero. Nothing is refused for it.
TEST_F(StockScreensTest, TheFormShowsTheStockAfterTheLineAsItIsTyped) {
    openTab(Inventaires);
    save("Riz", "10", "1", "5");
    openTab(Ventes);
    save("Riz", "1", "2"); // stock 9
    auto* after = panel()->findChild<QLabel*>("stockAfterLabel");
    ASSERT_NE(after, nullptr);
    const struct {
        const char* quantity;
        const char* shown; // empty: not shown
        bool red;
    } sales[] = {
        {"3", "Stock après : 6", false}, {"4", "Stock après : 5", true}, {"12", "Stock après : -3", true}};
    type(field("labelFieldEdit"), "Riz");
    QTest::qWait(400); // the label's stock is in: still nothing to say before a quantity
    EXPECT_EQ(panel()->stockAfterText(), "");
    for (const auto& c : sales) {
        type(field("quantityFieldEdit"), QString::fromLatin1(c.quantity));
        ASSERT_TRUE(waitUntil([&] { return panel()->stockAfterText() == c.shown; })) << c.quantity;
        EXPECT_EQ(after->property("critical").toBool(), c.red) << c.quantity;
    }
    pressSave(); // below zero is not refused: a shop may sell before it records its stock
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles WHERE type = 2"), QStringList("2"));
    // The line being changed counts once.
    panel()->editLine(list()->model()->lineAt(1));
    ASSERT_TRUE(waitUntil([&] { return panel()->stockAfterText() == "Stock après : -3"; }))
        << panel()->stockAfterText().toStdString();

    openTab(Achats);
    type(field("labelFieldEdit"), "Riz");
    type(field("quantityFieldEdit"), "-2"); // goods sent back
    ASSERT_TRUE(waitUntil([&] { return panel()->stockAfterText() == "Stock après : -5"; }))
        << panel()->stockAfterText().toStdString();
    type(field("quantityFieldEdit"), "2");
    EXPECT_EQ(panel()->stockAfterText(), ""); // a purchase only adds
}

TEST_F(StockScreensTest, AClickOnAFieldsFrameOrCaptionPutsTheCursorInIt) {
    openTab(Achats);
    root()->activateWindow();
    auto* quantity = list()->findChild<OutlinedField*>("quantityField");
    ASSERT_NE(quantity, nullptr);
    for (const QPoint at : {QPoint(quantity->width() / 2, quantity->height() - 3), QPoint(20, 4)}) {
        field("labelFieldEdit")->setFocus();
        QTest::mouseClick(quantity, Qt::LeftButton, {}, at);
        EXPECT_EQ(QApplication::focusWidget(), quantity->edit()) << at.x() << "," << at.y();
    }
}

TEST_F(StockScreensTest, ComptesReturnsToTheChooserAndAnUnknownShopHasNoTitle) {
    click(find<QPushButton>("accountsButton"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("homeScreen") != nullptr; }));
    EXPECT_EQ(storedEntreprise(),
              R"({"boutiques":[{"id":"shop","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"0"})");
}

TEST_F(StockScreensTest, TheDateFieldGivesANewLineItsDayAndRefusesADayToCome) {
    FakeDatePicker picker;
    openTab(Achats);
    auto* date = field("dateFieldEdit");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "17/05/2024"); // today
    auto* dateField = list()->findChild<OutlinedField*>("dateField");

    // A day typed, then refused ones: nothing is written and the field says why.
    const struct {
        const char* typed;
        const char* caption; // empty: saved on that day (a reason that names the field stands alone)
        const char* stored;
    } cases[] = {
        {"16/05/2024", "", "2024-05-16T14:03:22.000"},
        {"2024-05-15", "", "2024-05-15T14:03:22.000"},
        {"18/05/2024", "Date à venir refusée", ""},
        {"32/05/2024", "Date invalide (jj/mm/aaaa)", ""},
        {"hier", "Date invalide (jj/mm/aaaa)", ""},
        {"01/01/0001", "Date avant le 01/01/2000 refusée", ""},
        {"31/12/1999", "Date avant le 01/01/2000 refusée", ""},
    };
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        date->clear();
        type(date, QString::fromUtf8(c.typed));
        save("Farine", "1", "2");
        if (*c.caption) {
            EXPECT_EQ(dateField->caption(), QString::fromUtf8(c.caption));
            EXPECT_EQ(date->text(), QString::fromUtf8(c.typed)); // kept for the user to mend
            panel()->cancelEdit();
        } else {
            ++written;
            EXPECT_EQ(sqliteRows(shopFile(), "SELECT date FROM articles ORDER BY id DESC LIMIT 1"),
                      QStringList(c.stored));
            EXPECT_EQ(date->text(), "17/05/2024"); // back to today for the next line
        }
        EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles"),
                  QStringList(QString::number(written)));
    }

    // F4 opens the calendar, today at most, and puts the chosen day in the field.
    picker.next = QDate(2024, 5, 10);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_F4);
    EXPECT_EQ(picker.shownLast, QDate(2024, 5, 17));
    EXPECT_EQ(date->text(), "10/05/2024");
    save("Sel", "1", "1");
    EXPECT_EQ(column(4).first(), "10/05/2024");

    // Left on today, the field follows the clock past midnight.
    clock->set(*LocalDateTime::fromParts(2024, 5, 18, 0, 0, 5));
    save("Sucre", "1", "1");
    EXPECT_EQ(column(4).first(), "18/05/2024");

    // A changed line shows its own day and keeps it; another day typed moves it there, at its time.
    panel()->editLine(list()->model()->lineAt(1)); // "Sel", of 10/05
    EXPECT_TRUE(date->isVisible());
    EXPECT_EQ(date->text(), "10/05/2024");
    type(date, "15/05/2024");
    pressSave();
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT date FROM articles WHERE libelle = 'Sel'"),
              QStringList("2024-05-15T14:03:22.000"));
    panel()->editLine(list()->model()->lineAt(list()->model()->rowCount() - 1)); // "Farine", of 16/05
    EXPECT_EQ(date->text(), "16/05/2024");
    panel()->cancelEdit();
    EXPECT_EQ(date->text(), "18/05/2024"); // today again for a new line
    EXPECT_TRUE(date->isVisible());
}

// 800 × 600: a long shop name gives way to the bar's buttons, a label ends with "…" (whole on
// hover), dates stay whole, and the columns fit the table.
TEST_F(StockScreensTest, OnASmallScreenTextsEndWithAnEllipsisAndDatesStayWhole) {
    const QString longName =
        "Épicerie fine et droguerie générale du Vieux-Port de Marseille, quai de Rive-Neuve";
    sqliteExec(shopFile(),
               "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES "
               "('Riz parfumé long grain de Camargue, sac de 5 kg', -2, 6.5, '2024-05-17T10:00:00.000', 2)");
    root()->resize(800, 600);
    openTab(Ventes);
    auto* title = screen()->findChild<ElidedLabel*>("appBarTitle");
    ASSERT_NE(title, nullptr);
    title->setText(longName);
    QTest::qWait(50);
    EXPECT_TRUE(title->isElided());
    EXPECT_EQ(title->text(), longName);
    EXPECT_LE(title->geometry().right(), find<QPushButton>("accountsButton")->geometry().left());

    auto* table = list()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 1; }));
    QHeaderView* header = table->horizontalHeader();
    EXPECT_LE(header->length(), table->viewport()->width()); // no sideways scrolling
    const int date = list()->model()->columnOf(ArticleTableModel::Date);
    EXPECT_GE(header->sectionSize(date), table->fontMetrics().horizontalAdvance("2024-05-17") + 8);
    const int label = list()->model()->columnOf(ArticleTableModel::Label);
    const QRect cell = table->visualRect(list()->model()->index(0, label));
    EXPECT_LT(cell.width(),
              table->fontMetrics().horizontalAdvance("Riz parfumé long grain de Camargue, sac de 5 kg"));
    QHelpEvent hover(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), "Riz parfumé long grain de Camargue, sac de 5 kg");
    QToolTip::hideText();

    // In "Articles" too the label has the room the numbers leave, not the last column.
    openTab(Articles);
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 1; }));
    auto* articles = list()->findChild<QTableView*>();
    const int labelColumn = list()->model()->columnOf(ArticleTableModel::Label);
    for (int c = 0; c < list()->model()->columnCount(); ++c)
        EXPECT_LE(articles->horizontalHeader()->sectionSize(c),
                  articles->horizontalHeader()->sectionSize(labelColumn))
            << c;
    EXPECT_LE(articles->horizontalHeader()->length(), articles->viewport()->width());
}

TEST_F(StockScreensTest, AMistypedNumberIsRefusedWithItsCaptionAndNothingIsWritten) {
    openTab(Ventes);
    struct Case {
        const char* quantity;
        const char* price;
        bool quantityRefused;
        bool priceRefused;
    };
    const Case refused[] = {
        {"-9223372036854775808", "1", true, false}, // once negated, the smallest 64-bit number
        {"1000000000001", "1", true, false},
        {"deux", "1", true, false},
        {"2", "1e13", false, true},
        {"2", "douze", false, true},
        {"2.5", "NaN", true, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.quantity + std::string(" × ") + c.price);
        save("Riz", c.quantity, c.price);
        for (auto [name, refused] :
             {std::pair{"quantityField", c.quantityRefused}, std::pair{"priceField", c.priceRefused}}) {
            if (refused) {
                EXPECT_EQ(list()->findChild<OutlinedField*>(name)->caption(),
                          QString(name) == "quantityField" ? "Quantité — Nombre invalide"
                                                           : "Prix unitaire — Nombre invalide")
                    << name;
            }
        }
        EXPECT_EQ(field("labelFieldEdit")->text(), "Riz"); // every field keeps its text
        EXPECT_EQ(field("quantityFieldEdit")->text(), c.quantity);
        EXPECT_EQ(field("priceFieldEdit")->text(), c.price);
        EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles"), QStringList("0"));
    }
    // Another number typed ends its field's warning at once; the other field's stays its time.
    type(field("quantityFieldEdit"), "3");
    EXPECT_EQ(list()->findChild<OutlinedField*>("quantityField")->caption(), "Quantité");
    EXPECT_EQ(list()->findChild<OutlinedField*>("priceField")->caption(), "Prix unitaire — Nombre invalide");
    QTest::qWait(EntryPanel::kWarningMs + 600); // a coarse timer may fire up to 5 % late
    EXPECT_EQ(list()->findChild<OutlinedField*>("quantityField")->caption(), "Quantité");
    EXPECT_EQ(list()->findChild<OutlinedField*>("priceField")->caption(), "Prix unitaire");
    // A comma is a decimal mark; an empty field still counts 0.
    save("Riz", "1000000000000", "12,5");
    save("Sel", "", "");
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT libelle, quantite, prix FROM articles ORDER BY id"),
              QStringList({"Riz|-1000000000000|12.5", "Sel|0|0.0"}));
}

// A second real connection holds the shop's file, as a database browser would.
class HeldLock {
  public:
    explicit HeldLock(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }
    ~HeldLock() { release(); }
    void release() {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

  private:
    sqlite3* m_db = nullptr;
};

TEST_F(StockScreensTest, ALockHeldByAnotherProgramIsWaitedForThenShownAndNothingIsLost) {
    openTab(Achats);
    save("Riz", "1", "1");
    {
        // A short lock is waited for: the save goes through.
        HeldLock lock(shopFile());
        QTimer::singleShot(300, [&] { lock.release(); });
        save("Sel", "2", "1");
        EXPECT_EQ(column(1), QStringList({"Sel", "Riz"}));
    }
    {
        // A lock that lasts: after the wait the window says so; the fields keep what was typed.
        HeldLock lock(shopFile());
        QSignalSpy refused(panel(), &EntryPanel::saveRefused);
        type(field("labelFieldEdit"), "Thé");
        type(field("quantityFieldEdit"), "3");
        click(button("saveButton"));
        ASSERT_TRUE(waitUntil([&] { return refused.count() > 0; }, kBusyTimeoutMs + 3000));
        auto* message = TransientMessage::current(list());
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->property("failure").toBool());
        EXPECT_TRUE(message->text().startsWith(
            "❌ Échec de l'enregistrement : La base de la boutique est verrouillée"))
            << message->text().toStdString();
        EXPECT_EQ(field("labelFieldEdit")->text(), "Thé");
        EXPECT_EQ(field("quantityFieldEdit")->text(), "3");

        // A load that cannot read shows why and "Réessayer", never an empty shop.
        QSignalSpy failed(list(), &ArticleListView::linesFailed);
        runDetached(list()->reload());
        ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, kBusyTimeoutMs + 3000));
        EXPECT_TRUE(list()->loadFailed());
        EXPECT_FALSE(list()->table()->isVisible());
        EXPECT_TRUE(list()->findChild<QLabel*>("loadErrorText")->text().contains("verrouillée"));
    }
    const int loaded = loads();
    click(list()->findChild<QPushButton*>("retryButton"));
    waitForLoads(loaded + 1);
    EXPECT_FALSE(list()->loadFailed());
    EXPECT_EQ(column(1), QStringList({"Sel", "Riz"}));
    pressSave(); // the kept fields, once more
    EXPECT_EQ(column(1), QStringList({"Thé", "Sel", "Riz"}));
}

// A row another program wrote that the program cannot show (a text quantity or price, a date in
// another form, its kind left NULL) is counted in red in the list it would belong to, or in
// "Articles" when it belongs to none; the other rows are shown.
TEST_F(StockScreensTest, UnreadableRowsAreCountedInRedAndTheOthersShown) {
    struct Case {
        const char* name;
        const char* row; // the values of (libelle, quantite, prix, date, type)
        Tab tab;
    };
    const Case cases[] = {
        {"text quantity", "('Sel', 'x', 1.0, '2024-05-17T10:00:00.000', 1)", Achats},
        {"text price", "('Sel', 2, 'un euro', '2024-05-17T10:00:00.000', 2)", Ventes},
        {"another date form", "('Sel', 2, 1.0, '17/05/2024', 0)", Inventaires},
        {"no kind", "('Sel', 2, 1.0, '2024-05-17T10:00:00.000', NULL)", Articles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqliteExec(shopFile(),
                   "DELETE FROM articles; INSERT INTO articles (libelle, quantite, prix, date, type) "
                   "VALUES ('Riz', 2, 1.0, '2024-05-17T10:00:00.000', " +
                       QString::number(c.tab == Articles ? 1 : int(c.tab) - 1) + "), " + c.row);
        openTab(c.tab == Articles ? Achats : Articles);
        openTab(c.tab);
        EXPECT_EQ(column(1), QStringList("Riz"));
        auto* message = TransientMessage::current(list());
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->property("failure").toBool());
        EXPECT_TRUE(message->text().contains("1 ligne(s) illisible(s)")) << message->text().toStdString();
    }
}

TEST_F(StockScreensTest, ASaveStillRunningWhenLeavingTheShopGoesToItsOwnFile) {
    openTab(Achats);
    type(field("labelFieldEdit"), "Riz");
    type(field("quantityFieldEdit"), "1");
    click(button("saveButton"));
    click(find<QPushButton>("accountsButton"));
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("homeScreen") != nullptr; }));
    // The save may still wait for the shop's labels (read when the form opened): it ends on its own.
    EXPECT_TRUE(waitUntil([&] {
        try {
            return sqliteRows(shopFile(), "SELECT libelle FROM articles").size() == 1;
        } catch (const std::exception&) {
            return false; // read while the program writes: asked again
        }
    }));
    ASSERT_TRUE(waitUntil([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath("shop").replace("shop.db", "0.db")));
    EXPECT_EQ(QDir(supportDir()).entryList({"*.db"}), QStringList("shop.db"));
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT libelle FROM articles"), QStringList("Riz"));
}

TEST_F(StockScreensTest, CancelClearsTheMinimumAndASecondPressWhileSavingRecordsOnce) {
    openTab(Inventaires);
    save("Riz", "1", "1", "5");
    panel()->editLine(list()->model()->lineAt(0));
    EXPECT_EQ(field("minimumFieldEdit")->text(), "5");
    click(button("cancelButton"));
    EXPECT_EQ(field("minimumFieldEdit")->text(), ""); // the next new line does not inherit it

    type(field("labelFieldEdit"), "Sel");
    type(field("quantityFieldEdit"), "1");
    QSignalSpy shown(list(), &ArticleListView::linesShown);
    click(button("saveButton"));
    EXPECT_FALSE(button("saveButton")->isEnabled()); // off while its save runs
    click(button("saveButton"));
    QTest::keyClick(field("quantityFieldEdit"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown.count() > 0; }));
    EXPECT_TRUE(button("saveButton")->isEnabled());
    ASSERT_TRUE(waitUntil([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT libelle, quantite_minimale FROM articles ORDER BY id"),
              QStringList({"Riz|5", "Sel|0"}));
}

// A line loaded into the form and saved unchanged is stored as it was, whatever its kind and sign
// (a purchase of -2 is goods sent back, a sale of -5 a return).
TEST_F(StockScreensTest, ALineSavedUnchangedKeepsItsQuantity) {
    const struct {
        Tab tab;
        const char* typed;
        std::int64_t stored;
    } cases[] = {{Inventaires, "3", 3},   {Achats, "2", 2},   {Ventes, "5", -5},
                 {Inventaires, "-3", -3}, {Achats, "-2", -2}, {Ventes, "-5", 5}};
    int n = 0;
    for (const auto& c : cases) {
        const QString label = QStringLiteral("Article %1").arg(++n);
        openTab(c.tab);
        save(label, QString::fromLatin1(c.typed), "1.1250"); // "1.125" would read two ways
        ASSERT_GT(list()->model()->rowCount(), 0);
        const Article line = list()->model()->lineAt(0);
        ASSERT_EQ(line.libelle, label);
        const QString idText = QString::number(*line.id);
        const QString query = "SELECT quantite, prix FROM articles WHERE id = " + idText;
        ASSERT_EQ(sqliteRows(shopFile(), query), QStringList(QString::number(c.stored) + "|1.125"))
            << c.typed;
        panel()->editLine(line);
        EXPECT_EQ(field("quantityFieldEdit")->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(field("priceFieldEdit")->text(), "1,125");
        pressSave();
        ASSERT_TRUE(waitUntil([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
        EXPECT_EQ(sqliteRows(shopFile(), query), QStringList(QString::number(c.stored) + "|1.125"))
            << c.tab << " " << c.typed;
    }
}

// A French window writes and reads amounts the French way, an English one the English way: the
// form, the rows, the totals and the printed report ("\u202f": a narrow no-break space).
TEST_F(StockScreensTest, AmountsAreWrittenAndReadInTheWindowsStyle) {
    openTab(Achats);
    struct Case {
        NumberStyle style;
        const char* typed;
        const char* stored; // nullptr: refused, with `shown` as the field's caption
        const char* shown;  // the price in the row
        const char* amount; // 1,000 of them, under the form and in the report
        const char* totals;
    };
    const Case cases[] = {
        {NumberStyle::French, "1,5", "1.5", "1,5", "1\u202f500", "1 ligne · Total 1\u202f500"},
        {NumberStyle::French, "1,500", "1.5", "1,5", "1\u202f500", "1 ligne · Total 1\u202f500"},
        {NumberStyle::French, "1 234,50", "1234.5", "1\u202f234,5", "1\u202f234\u202f500",
         "1 ligne · Total 1\u202f234\u202f500"},
        {NumberStyle::French, "1.500", nullptr, "Prix unitaire — 1500 ou 1,5 ?", nullptr, nullptr},
        {NumberStyle::English, "1.5", "1.5", "1.5", "1,500", "1 ligne · Total 1,500"},
        {NumberStyle::English, "1 234,50", "1234.5", "1234.5", "1,234,500", "1 ligne · Total 1,234,500"},
        {NumberStyle::English, "1,500", nullptr, "Prix unitaire — 1500 ou 1.5 ?", nullptr, nullptr},
        {NumberStyle::English, "1.500", nullptr, "Prix unitaire — 1500 ou 1.5 ?", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style == NumberStyle::French ? "fr " : "en ") + c.typed);
        setNumberStyle(c.style);
        save("Riz", "1000", QString::fromUtf8(c.typed));
        if (!c.stored) {
            EXPECT_EQ(list()->findChild<OutlinedField*>("priceField")->caption(), QString::fromUtf8(c.shown));
            EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles"), QStringList("0"));
            type(field("priceFieldEdit"), "");
            continue;
        }
        EXPECT_EQ(sqliteRows(shopFile(), "SELECT prix FROM articles"), QStringList(c.stored));
        EXPECT_EQ(column(3), QStringList(QString::fromUtf8(c.shown)));
        EXPECT_EQ(list()->findChild<QLabel*>("shownTotals")->text(), QString::fromUtf8(c.totals));
        const ListReport::Content report =
            ListReport::fromModel(*list()->model(), "Centre", "Achats", "", QDate());
        ASSERT_EQ(report.rows.size(), 1U);
        EXPECT_EQ(report.rows.front().at(3), QString::fromUtf8(c.shown));
        EXPECT_EQ(report.rows.front().last(), QString::fromUtf8(c.amount));
        // Taken back into the form, the price reads as itself and the amount is the same.
        panel()->editLine(list()->model()->lineAt(0));
        EXPECT_EQ(readPrice(field("priceFieldEdit")->text()), QString::fromUtf8(c.stored).toDouble());
        EXPECT_EQ(list()->findChild<QLabel*>("amountLabel")->text(),
                  "Montant: " + QString::fromUtf8(c.amount));
        click(button("cancelButton"));
        sqliteExec(shopFile(), "DELETE FROM articles");
        openTab(Ventes);
        openTab(Achats);
    }
    setNumberStyle(NumberStyle::French); // as the other tests run
}

TEST(NumberReadingTest, FieldsReadBoundedNumbersEmptyIsZeroAnythingElseIsRefused) {
    const std::pair<const char*, std::optional<std::int64_t>> wholes[] = {
        {"5", 5},
        {" 12 ", 12},
        {"-3", -3},
        {"+4", 4},
        {"", 0},
        {"1000000000000", 1'000'000'000'000},
        {"-1000000000000", -1'000'000'000'000},
        {"1000000000001", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"2.5", std::nullopt},
        {"abc", std::nullopt},
        {"1e3", std::nullopt},
        {"1 500", 1500},
        {"-12\u00a0345\u202f678", -12345678},
        {"1 50", std::nullopt},
        {"1,500", std::nullopt},
    };
    for (const auto& [text, value] : wholes)
        EXPECT_EQ(readQuantity(QString::fromUtf8(text)), value) << text;
    // Each window reads what it writes: in French the comma is the decimal mark whatever follows
    // it and "1.500" is asked about; in English "1,500" is how the screens write fifteen hundred,
    // so it is asked about, and "1.500" too (either reader may have typed it).
    struct Decimal {
        const char* text;
        std::optional<double> french;
        std::optional<double> english;
    };
    const std::optional<double> refused;
    const Decimal decimals[] = {
        {"12.5", 12.5, 12.5},
        {"12,5", 12.5, 12.5},
        {"1,5", 1.5, 1.5},
        {"1500", 1500.0, 1500.0},
        {"1e3", 1000.0, 1000.0},
        {" .5 ", 0.5, 0.5},
        {",5", 0.5, 0.5},
        {"", 0.0, 0.0},
        {"-2.25", -2.25, -2.25},
        {"1e12", 1e12, 1e12},
        {"1e13", refused, refused},
        {"abc", refused, refused},
        {"NaN", refused, refused},
        {"Infinity", refused, refused},
        {"1e999", refused, refused},
        {"1,2,3", refused, refused},
        {"1.5.", refused, refused},
        {"1.234,50", refused, refused},
        {"1,500", 1.5, refused},
        {"-1,500", -1.5, refused},
        {"1500,000", 1500.0, refused},
        {"1.500", refused, refused},
        {"2.250", refused, refused},
        {"0,500", 0.5, 0.5},
        {"1,50", 1.5, 1.5},
        {"1,5000", 1.5, 1.5},
        {"1 234,50", 1234.5, 1234.5},
        {"1 234.50", 1234.5, 1234.5},
        {"1\u00a0234,5", 1234.5, 1234.5},
        {"1\u202f205,8", 1205.8, 1205.8}, // as a French window writes it
        {"12 345 678", 12345678.0, 12345678.0},
        {"1 234,500", 1234.5, 1234.5},
        {"12 34,5", refused, refused},
    };
    for (const Decimal& c : decimals) {
        EXPECT_EQ(readPrice(QString::fromUtf8(c.text), NumberStyle::French), c.french) << c.text;
        EXPECT_EQ(readPrice(QString::fromUtf8(c.text), NumberStyle::English), c.english) << c.text;
    }
    EXPECT_EQ(ambiguousPriceHint("1,500", NumberStyle::English), "1500 ou 1.5 ?");
    EXPECT_EQ(ambiguousPriceHint(" 2.250 ", NumberStyle::English), "2250 ou 2.25 ?");
    EXPECT_EQ(ambiguousPriceHint("1.500", NumberStyle::French), "1500 ou 1,5 ?");
    EXPECT_EQ(ambiguousPriceHint("1,500", NumberStyle::French), "");
    EXPECT_EQ(ambiguousPriceHint("1,5", NumberStyle::English), "");
    for (const NumberStyle style : {NumberStyle::French, NumberStyle::English}) {
        for (const double price : {1.125, 1500.0, 2.25, 1234.567, -7.5, 1e-7})
            EXPECT_EQ(readPrice(priceFieldText(price, style), style), price) << price;
        // What a list shows is read back by the form as the same price.
        for (const double price : {1.35, 1500.0, 123456.25})
            EXPECT_EQ(readPrice(formatPrice(price, style), style), price) << price;
    }
    EXPECT_EQ(priceFieldText(1.125, NumberStyle::French), "1,125");
    EXPECT_EQ(priceFieldText(1.125, NumberStyle::English), "1.1250");
}

// A full disk: neither export names a file it could not write whole, and the window says why.
// An export whose list closes midway (another tab) ends, and its progress window with it.
TEST_F(StockScreensTest, AnExportThatCannotBeWrittenWholeFailsAndLeavesNoFile) {
    if (!FileSizeLimit::kAvailable)
        GTEST_SKIP() << "no file size limit on this platform";
    QString insert = "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES ";
    for (int i = 0; i < 400; ++i)
        insert += QString("%1('Article %2', -1, 2.5, '2024-05-17T10:00:00.000', 2)").arg(i ? "," : "").arg(i);
    sqliteExec(shopFile(), insert);
    openTab(Ventes);
    for (const char* action : {"exportCsvAction", "exportPdfAction"}) {
        SCOPED_TRACE(action);
        {
            FileSizeLimit limit(4096);
            screen()->findChild<QAction*>(action)->trigger();
            ASSERT_TRUE(waitUntil([&] {
                auto* message = TransientMessage::current(screen());
                return message && message->text().startsWith("❌ Échec de l'export : ");
            }));
        }
        auto* message = TransientMessage::current(screen());
        EXPECT_TRUE(message->text().startsWith("❌ Échec de l'export : Espace disque insuffisant : "))
            << message->text().toStdString();
        EXPECT_TRUE(message->property("failure").toBool());
        EXPECT_TRUE(QDir(downloadsDir()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(downloadsDir()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        message->deleteLater();
        QTest::qWait(1);
    }

    screen()->findChild<QAction*>("exportCsvAction")->trigger();
    openTab(Achats); // the exported list goes before its rows are copied
    ASSERT_TRUE(waitUntil([&] { return root()->findChild<QWidget*>("exportProgress") == nullptr; }));
    auto* message = TransientMessage::current(screen());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "❌ Échec de l'export : la liste a été fermée");
}

// "Confirmer" of a delete works once: a double click deletes one line and offers one "Annuler".
TEST_F(StockScreensTest, ADoubleClickOnConfirmDeletesOneLine) {
    sqliteExec(shopFile(),
               "INSERT INTO articles (libelle, quantite, prix, date, type) VALUES "
               "('Riz', -1, 1, '2024-05-17T10:00:00.000', 2), ('Riz', -1, 1, '2024-05-17T11:00:00.000', 2)");
    openTab(Ventes);
    ASSERT_EQ(list()->model()->rowCount(), 2);
    list()->confirmDelete(list()->model()->lineAt(0));
    auto* confirm =
        list()->findChild<QDialog*>("confirmDeleteDialog")->findChild<QPushButton*>("confirmDeleteButton");
    click(confirm);
    click(confirm); // the second click of a double click, while the delete runs
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 1; }));
    QTest::qWait(100);
    EXPECT_EQ(sqliteRows(shopFile(), "SELECT count(*) FROM articles"), QStringList("1"));
}
