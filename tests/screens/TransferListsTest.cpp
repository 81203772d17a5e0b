// A transfer in the lists of the real window: its lines read as a transfer ("⇄ Transfert vers
// Port", "⇄ Transfert de Centre"), with a tooltip, counted apart under the list, in the printed
// report and in the CSV file; an ordinary sale at 0 stays a sale. The shops' table keeps its lines
// and their kinds as other programs read them.
#include "db/StockDatabase.h"
#include "screens/common/TransferDialog.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ArticleTableModel.h"
#include "screens/stock/ListReport.h"
#include "screens/stock/ShopScreen.h"
#include "store/OpenShopStore.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/GuiFixture.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/TwoShopsFixture.h"
#include "ui/TransientMessage.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>

class TransferListsTest : public TwoShopsFixture {
  protected:
    // The two lines go in through a store of their own, held in an inner block so that this handle
    // is let go before the shop is selected and its window opens.
    void SetUp() override {
        TwoShopsFixture::SetUp();
        startOn("0");
        {
            const std::shared_ptr<ShopStore> store = openShopStore("shop", std::nullopt);
            // Sel is the control case: a sale at price 0, the same stored price as a transfer's
            // line, which must still read as a sale. Riz starts at 10 with a minimum of 2, enough
            // to give 3 away.
            for (const Article& line :
                 {stockLine("Riz", 10, 2.5, EntryLine, 2), stockLine("Sel", -1, 0.0, SaleLine)})
                await(store->write(LineWrite{LineWrite::Insert, line, std::nullopt}, {}));
        }
        await(selectBoutique(QStringLiteral("shop")));
        // The tests use the list without checking it for null, so the setup ends only once the
        // screen and its list exist and the loading is over.
        ASSERT_TRUE(waitUntil([&] { return screen() && list() && !list()->isLoading(); }));
    }
    // Compares the label exactly and gives the first match, or -1 when the list shown has no such
    // line.
    int rowOf(const QString& label) const {
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            if (list()->model()->lineAt(r).libelle == label)
                return r;
        return -1;
    }
    // Looks the row up again at each call, since a reload can move it. A missing label gives an
    // empty text, so an expected "" proves something only once another check has found the row.
    QString cell(const QString& label, StockColumn column, int role = Qt::DisplayRole) const {
        const int row = rowOf(label);
        auto* model = list()->model();
        return row < 0 ? QString() : model->data(model->index(row, model->columnOf(column)), role).toString();
    }
};

TEST_F(TransferListsTest, ATransfersLinesReadAsATransferInEveryListAndFile) {
    openTab(Articles);
    ASSERT_TRUE(waitUntil([&] { return rowOf("Riz") >= 0; }));
    list()->table()->setCurrentIndex(list()->model()->index(rowOf("Riz"), 0));
    click(find<QPushButton>(QStringLiteral("transferButton")));
    auto* dialog = find<TransferDialog>(QStringLiteral("transferDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->receivingBox()->setCurrentIndex(dialog->receivingBox()->findText(QStringLiteral("Port")));
    dialog->quantityBox()->setValue(3);
    click(dialog->findChild<QPushButton*>(QStringLiteral("transferConfirm")));
    ASSERT_TRUE(waitUntil([&] { return find<TransferDialog>(QStringLiteral("transferDialog")) == nullptr; }));

    // The giving shop's sales: the transfer said as such, the sale at 0 as a sale.
    openTab(Ventes);
    ASSERT_TRUE(
        waitUntil([&] { return rowOf("Riz") >= 0 && cell("Riz", StockColumn::Price) != "0,0"; }, 10000))
        << cell("Riz", StockColumn::Price).toStdString();
    EXPECT_EQ(cell("Riz", StockColumn::Price), "⇄ Transfert vers Port");
    EXPECT_EQ(cell("Riz", StockColumn::Quantity), "3");
    EXPECT_EQ(cell("Riz", StockColumn::Label, Qt::ToolTipRole),
              "3 « Riz » transférés vers Port : ni vente ni achat, le stock passe d'une boutique à l'autre, "
              "sans montant.");
    EXPECT_EQ(cell("Sel", StockColumn::Price), "0,0");
    EXPECT_EQ(cell("Sel", StockColumn::Label, Qt::ToolTipRole), "");
    EXPECT_EQ(list()->findChild<QLabel*>("shownTotals")->text(), "2 lignes · Total 0 · dont 1 transfert");
    const ListReport::Content report =
        ListReport::fromModel(*list()->model(), "Centre", "Ventes", "", QDate());
    const int price = static_cast<int>(report.titles.indexOf("Prix"));
    ASSERT_GE(price, 0);
    QStringList prices;
    for (const QStringList& row : report.rows)
        prices << row.at(price);
    EXPECT_EQ(prices, QStringList({"⇄ Transfert vers Port", "0,0"}));
    screen()->findChild<QAction*>("exportCsvAction")->trigger();
    const QString exportedPath = exportedFile(screen());
    ASSERT_FALSE(exportedPath.isEmpty());
    QFile csv(exportedPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(csv.readAll());
    EXPECT_TRUE(exported.contains(";Riz;3;Transfert vers Port;")) << exported.toStdString();
    EXPECT_TRUE(exported.contains(";Sel;1;0;")) << exported.toStdString();

    // The receiving shop's purchases.
    await(selectBoutique(QStringLiteral("0")));
    ASSERT_TRUE(waitUntil([&] { return screen() == nullptr; }));
    await(selectBoutique(QStringLiteral("other")));
    ASSERT_TRUE(waitUntil([&] { return screen() && list() && !list()->isLoading(); }));
    openTab(Achats);
    ASSERT_TRUE(waitUntil([&] { return rowOf("Riz") >= 0; }));
    EXPECT_EQ(cell("Riz", StockColumn::Price), "⇄ Transfert de Centre");

    // Other programs read the same lines and kinds as before.
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"),
                         "SELECT libelle, quantite, prix, type FROM articles ORDER BY id"),
              QStringList({"Riz|10|2.5|0", "Sel|-1|0.0|2", "Riz|-3|0.0|2"}));
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("other"),
                         "SELECT libelle, quantite, prix, type FROM articles"),
              QStringList({"Riz|3|0.0|1"}));
}
