// "Historique" in the real window: who changed or deleted which line and when, this program's
// till and the sqlite3 shell alike; a deleted sale given back with "Rétablir"; one line's versions
// from its row (Ctrl+H); the till renamed; a trace another program changed is said.
#include "screens/stock/HistoryScreen.h"
#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/StockDatabase.h"
#include "store/OpenShopStore.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/ServerShopWindow.h"
#include "support/SqliteFile.h"
#include "support/TwoShopsFixture.h"
#include "ui/TransientMessage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

class HistoryScreenTest : public TwoShopsFixture {
  protected:
    void SetUp() override {
        TwoShopsFixture::SetUp();
        startOn("shop");
        ASSERT_NE(screen(), nullptr);
        store = openShopStore("shop", std::nullopt);
    }
    void TearDown() override {
        store.reset();
        ShopHistory::setWriter(ShopHistory::defaultWriter());
        ShopHistory::setKeptMonths(ShopHistory::kDefaultKeptMonths);
        TwoShopsFixture::TearDown();
    }
    HistoryScreen* page() const { return find<HistoryScreen>("historyScreen"); }
    HistoryScreen* openHistory() {
        click(find<QPushButton>("historyButton"));
        EXPECT_TRUE(waitUntil([&] { return page() && page()->isLoaded(); }));
        return page();
    }
    // Each row of the page as "when | till | operation | before | now".
    QStringList rows() const {
        auto* table = page()->findChild<QTableWidget*>("historyTable");
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << QStringList{table->item(r, 0)->text(), table->item(r, 1)->text(),
                               table->item(r, 3)->text(), table->item(r, 4)->text(),
                               table->item(r, 5)->text()}
                       .join(" | ");
        return out;
    }
    Article line(const char* label, std::int64_t quantity, std::int64_t type) {
        Article written = stockLine(label, quantity, 2.5, type);
        written.id = await(store->write(LineWrite{LineWrite::Insert, written, std::nullopt}, {})).written->id;
        return written;
    }
    std::shared_ptr<ShopStore> store;
};

TEST_F(HistoryScreenTest, WhoDeletedThisSaleWhenAndWhatItWasAndRestoringIt) {
    ShopHistory::setWriter({"Caisse 1", "marie"});
    const Article sucre = line("Sucre", -3, SaleLine);
    line("Thé", -1, SaleLine);
    LineWrite removal;
    removal.kind = LineWrite::Delete;
    removal.line.id = sucre.id;
    await(store->write(removal, {}));
    sqliteShell(StockDatabase::shopFilePath("shop"),
                "UPDATE articles SET quantite = -2 WHERE libelle = 'Thé';");

    openHistory();
    const QStringList shown = rows();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(" | autre programme | Modification | Vente · Thé · quantité 1 · prix 2,5"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith("Vente · Thé · quantité 2 · prix 2,5 · 17/05/2024 14:03"))
        << shown[0].toStdString();
    EXPECT_EQ(shown[1],
              "17/05/2024 14:03:22 | Caisse 1 | Suppression | Vente · Sucre · quantité 3 · prix 2,5 · "
              "17/05/2024 14:03 | ");
    EXPECT_EQ(page()->findChild<QLabel*>("historyIntegrity")->text(),
              "✅ Historique entier : aucune trace n'en a été retirée ni modifiée.");
    // Exported as the lists are: a file a spreadsheet opens.
    page()->findChild<QAction*>("exportCsvAction")->trigger();
    const QString exportedPath = exportedFile(root());
    ASSERT_FALSE(exportedPath.isEmpty());
    QFile csv(exportedPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList exported =
        QString::fromUtf8(csv.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(exported.size(), 3);
    EXPECT_EQ(exported[0], "Quand;Poste;Compte;Opération;La ligne avant;La ligne maintenant");
    EXPECT_EQ(exported[2],
              "17/05/2024 14:03:22;Caisse 1;marie;Suppression;Vente · Sucre · quantité 3 · prix 2,5 · "
              "17/05/2024 14:03;");
    // One till's changes.
    auto* till = page()->findChild<QComboBox*>("historyTill");
    ASSERT_EQ(till->findText("Caisse 1"), 1);
    till->setCurrentIndex(1);
    emit till->activated(1);
    ASSERT_TRUE(waitUntil([&] { return page()->isLoaded() && rows().size() == 1; }));

    // The deleted sale, given back: a new line in "Ventes", noted as given back.
    page()->findChild<QTableWidget*>("historyTable")->selectRow(0);
    auto* restore = page()->findChild<QPushButton*>("restoreDeletedButton");
    ASSERT_TRUE(restore->isEnabled());
    click(restore);
    ASSERT_TRUE(waitUntil([&] { return page()->isLoaded() && rows().size() == 2; }));
    EXPECT_TRUE(rows()[0].contains("| Caisse 1 | Rétablissement | Vente · Sucre · quantité 3"));
    EXPECT_EQ(
        sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT libelle, quantite FROM articles ORDER BY id"),
        (QStringList{"Thé|-2", "Sucre|-3"}));
    EXPECT_TRUE(
        TransientMessage::current(root())->text().startsWith("↩️ Ligne rétablie : Vente · Sucre"));

    // This till renamed: its next change carries the new name.
    auto* name = page()->findChild<QLineEdit*>("tillName");
    name->setText("Comptoir");
    click(page()->findChild<QPushButton*>("renameTillButton"));
    ASSERT_TRUE(waitUntil([&] { return ShopHistory::writer().till == "Comptoir"; }));
    // How long the history keeps, kept with the preferences.
    auto* months = page()->findChild<QSpinBox*>("historyKeptMonths");
    EXPECT_EQ(months->value(), 24);
    months->setValue(6);
    emit months->editingFinished();
    ASSERT_TRUE(waitUntil([&] { return ShopHistory::keptMonths() == 6; }));
    QTest::keyClick(page(), Qt::Key_Left, Qt::AltModifier); // back to the shop
    ASSERT_TRUE(waitUntil([&] { return page() == nullptr; }));
    openTab(Ventes);
    ASSERT_TRUE(waitUntil([&] { return list()->model()->rowCount() == 2; }));
    Article more = list()->model()->lineAt(0);
    more.quantite -= 1;
    await(store->write(LineWrite{LineWrite::Update, more, std::nullopt}, {}));

    // The line's own versions, from its row.
    list()->table()->setCurrentIndex(list()->model()->index(0, 0));
    QTest::keyClick(list()->table(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return page() && page()->isLoaded(); }));
    EXPECT_EQ(more.libelle, "Sucre"); // the line given back, newest
    ASSERT_EQ(rows().size(), 2);
    EXPECT_TRUE(rows()[0].contains("| Comptoir | Modification | Vente · Sucre · quantité 3"));
    EXPECT_TRUE(rows()[0].endsWith("Vente · Sucre · quantité 4 · prix 2,5 · 17/05/2024 14:03"));
    EXPECT_TRUE(rows()[1].contains("| Caisse 1 | Rétablissement | Vente · Sucre · quantité 3"));

    // The same from the row's menu.
    QTest::keyClick(page(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return page() == nullptr; }));
    list()->table()->setCurrentIndex(list()->model()->index(0, 0));
    list()->table()->setFocus();
    QTest::keyClick(list()->table(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = root()->findChild<QMenu*>("lineMenu")) != nullptr; }));
    menu->findChild<QAction*>("lineHistoryAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return page() && page()->isLoaded(); }));
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(HistoryScreenTest, ATraceAnotherProgramChangedIsSaidFromThatTraceOn) {
    Article sel = line("Sel", -1, SaleLine);
    for (int change = 2; change <= 3; ++change) {
        sel.quantite = -change;
        await(store->write(LineWrite{LineWrite::Update, sel, std::nullopt}, {}));
    }
    // Someone hides how many were sold at first.
    sqliteShell(StockDatabase::shopFilePath("shop"), "UPDATE historique SET quantite = -9 WHERE id = 1;");
    openHistory();
    EXPECT_EQ(
        page()->findChild<QLabel*>("historyIntegrity")->text(),
        "⚠️ L'historique n'est plus entier à partir de sa trace n° 1 (17/05/2024 14:03:22) : un autre "
        "programme a modifié ou retiré des traces. Ce qui précède est intact.");
    EXPECT_EQ(rows().size(), 2);
}

// Traces older than the months kept are summed up when the shop is opened again, and the page says
// how many and up to when.
TEST_F(HistoryScreenTest, OldTracesAreSummedUpWhenTheShopOpensAgainAndTheCountsSaid) {
    ShopHistory::setKeptMonths(1);
    clock->set(*LocalDateTime::fromParts(2024, 3, 1, 9, 30, 0));
    Article sel = line("Sel", -1, SaleLine);
    for (int change = 2; change <= 3; ++change) {
        sel.quantite = -change;
        await(store->write(LineWrite{LineWrite::Update, sel, std::nullopt}, {}));
    }
    clock->set(*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22));
    sel.quantite = -4;
    await(store->write(LineWrite{LineWrite::Update, sel, std::nullopt}, {}));
    // The shop left and opened again: its file opens anew.
    store.reset();
    await(selectBoutique("0"));
    ASSERT_TRUE(waitUntil([&] { return screen() == nullptr; }));
    await(StockDatabase::instance().closeDatabase());
    await(selectBoutique("shop"));
    ASSERT_TRUE(waitUntil([&] { return screen() && list() && !list()->isLoading(); }));
    openHistory();
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(
        page()->findChild<QLabel*>("historyIntegrity")->text(),
        "✅ Historique entier : aucune trace n'en a été retirée ni modifiée. Les traces jusqu'au 01/03/2024 "
        "sont résumées (l'historique garde 1 mois) : 2 modification(s), 0 suppression(s), 0 "
        "rétablissement(s).");
}

// A server shop's history comes from the server, whoever wrote; with the server away the page
// says why it cannot read it.
class ServerShopHistoryTest : public ServerShopWindow {
  protected:
    ServerShopHistoryTest() : ServerShopWindow(false) {}
};

TEST_F(ServerShopHistoryTest, TheHistoryOfAServerShopIsTheServersAndAwaySaysSo) {
    if (server.isEmpty())
        return;
    ASSERT_TRUE(upToDate());
    ShopHistory::setWriter({"Caisse 2", "paul"});
    {
        ServerConnection other(server);
        const WriteOutcome made =
            writeServerLine(other, shopId, {LineWrite::Insert, stockLine("Riz", -2, 1.5, SaleLine), {}}, {});
        Article changed = *made.written;
        changed.quantite = -5;
        writeServerLine(other, shopId, {LineWrite::Update, changed, {}}, {});
    }
    click(find<QPushButton>("historyButton"));
    HistoryScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = find<HistoryScreen>("historyScreen")) && page->isLoaded(); }));
    auto* table = page->findChild<QTableWidget*>("historyTable");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "Caisse 2");
    EXPECT_EQ(table->item(0, 3)->text(), "Modification");
    EXPECT_TRUE(table->item(0, 4)->text().startsWith("Vente · Riz · quantité 2"));
    EXPECT_EQ(page->findChild<QLabel*>("historyIntegrity")->text(),
              "✅ Historique entier : aucune trace n'en a été retirée ni modifiée.");
    ShopHistory::setWriter(ShopHistory::defaultWriter());

    proxy->stop();
    auto* period = page->findChild<QComboBox*>("historyPeriod");
    period->setCurrentIndex(1);
    emit period->activated(1);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* message = TransientMessage::current(root());
            return message && message->text().startsWith("❌ Historique illisible : ");
        },
        20000));
}
