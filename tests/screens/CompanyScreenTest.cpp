// "Toute l'entreprise" in the real window: a company of real shop files, a damaged one and a
// server shop (the test cluster); each shop's stock side by side, searched, sorted, totalled and
// exported; a shop that cannot be read named with why; a shop opened on a label from its cell.
#include "screens/company/CompanyScreen.h"
#include "app/AppRoot.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/StockStore.h"
#include "model/LabelFolding.h"
#include "screens/common/TransferDialog.h"
#include "screens/company/CompanyTableModel.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/OpenShopStore.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "ui/PageStack.h"
#include "ui/TransientMessage.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>

// Gives each test a company of four shops and the helpers to drive it: SetUp fills the shops,
// openCompany returns the loaded view, and rowTexts, rowOfLabel and pressOnCell read the table or
// press a key in it. Without a server SetUp writes no shop, so each test on this fixture begins
// with the same check and returns.
class CompanyScreenTest : public ServerGuiFixture {
  protected:
    void SetUp() override {
        ServerGuiFixture::SetUp();
        if (server.isEmpty())
            return;
        // The order of the shops here fixes the numbers used in the tests: 0 is Nord, 1 Sud, 2
        // Abîmée and 3 Serveur. Both places are filled by one call of arg, so a "%" in the
        // connection string is not taken for another place.
        startWith(QStringLiteral(R"({"boutiques":[{"id":"nord","nom":"Nord","ville":"Lyon"},)"
                                 R"({"id":"sud","nom":"Sud","ville":"Nice"},)"
                                 R"({"id":"abime","nom":"Abîmée","ville":"Metz"},)"
                                 R"({"id":"%1","nom":"Serveur","ville":"Paris","serveur":"%2"}],)"
                                 R"("selectedBoutiqueId":"0"})")
                      .arg(shopId, server));
        // Nord's rice is two lines, 10 entered and 3 sold, which makes a stock of 7. The last
        // number is the minimum, 5 here, so Nord is above it.
        write("nord", std::nullopt,
              {stockLine("Riz", 10, 2, EntryLine, 5), stockLine("Riz", -3, 2, SaleLine),
               stockLine("Sucre", 2, 1.5, EntryLine, 4)});
        // The same rice is spelt "Riz", "riz" and "RIZ " across the shops, so the view has to join
        // them by identity and not by text.
        write("sud", std::nullopt,
              {stockLine("riz", 4, 2.5, EntryLine), stockLine("Huile", 6, 3, EntryLine)});
        write(shopId, server, {stockLine("RIZ ", 1, 3, EntryLine, 2)});
        QFile damaged(QDir(supportDir()).filePath(QStringLiteral("abime.db")));
        // A SQLite file begins with a fixed header, which a block of "x" lacks, so this shop
        // exists on disk but cannot be read as a database. The file is closed when SetUp returns,
        // before a test opens the view.
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    // Puts lines into a shop through its store, without the window: on the server when `onServer`
    // holds a connection string, in a local file otherwise.
    static void write(const QString& shop, const std::optional<QString>& onServer,
                      const std::vector<Article>& lines) {
        if (onServer) {
            // The whole batch is one job for the server worker. It takes copies of the connection
            // string, the shop and the lines, so it does not lean on the caller's variables, and
            // await returns only once it has ended.
            await(ServerWorker::instance().run([server = *onServer, shop, lines] {
                return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
                    ServerStore store(std::move(connection), shop);
                    for (const Article& line : lines)
                        store.write(LineWrite{LineWrite::Insert, line, std::nullopt}, {});
                    return 0;
                });
            }));
            return;
        }
        // Each write is awaited before the next is given, so the lines are stored in the order of
        // the vector.
        const std::shared_ptr<ShopStore> store = openShopStore(shop, std::nullopt);
        for (const Article& line : lines)
            await(store->write(LineWrite{LineWrite::Insert, line, std::nullopt}, {}));
    }
    // The company view, opened from the chooser, once every shop has answered.
    CompanyScreen* openCompany() {
        click(find<QPushButton>(QStringLiteral("companyButton")));
        auto* screen = find<CompanyScreen>(QStringLiteral("companyScreen"));
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The
        // callers therefore check the pointer themselves, and a view that did not finish loading
        // is still returned after the failure is noted.
        EXPECT_NE(screen, nullptr);
        if (screen) {
            EXPECT_TRUE(waitUntil([&] { return screen->isComplete(); }, 15000));
        }
        return screen;
    }
    // Each row as the user reads it, cells joined by "|", with "—" where a shop has nothing to
    // show.
    static QStringList rowTexts(const CompanyTableModel* model) {
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->shownText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // A key pressed in the company table on the cell of `label` in shop `shop`.
    static void pressOnCell(CompanyScreen* screen, const QString& label, std::size_t shop, Qt::Key key,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        CompanyTableModel* model = screen->model();
        const int row = rowOfLabel(model, label);
        // A failed ASSERT leaves this helper only, not the test that called it. The test then
        // stops at its own next ASSERT, when the screen or dialog it expects is not there.
        ASSERT_GE(row, 0) << label.toStdString();
        QTableView* table = screen->table();
        table->setFocus();
        // The key acts on the current cell, so the cell is set first. shopColumn turns a shop's
        // number into its column, which is not the same number because the label comes first.
        table->setCurrentIndex(model->index(row, model->shopColumn(shop)));
        QTest::keyClick(table, key, modifiers);
    }
    // Finds a row by label identity, so "riz" also finds a row spelt "RIZ ", and gives -1 when
    // there is none. A row number holds only until the next sort, search or reload.
    static int rowOfLabel(const CompanyTableModel* model, const QString& label) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (labelIdentity(model->rowAt(r).label) == labelIdentity(label))
                return r;
        return -1;
    }
};

TEST_F(CompanyScreenTest, EveryShopSideBySideWithTheUnreadableOneNamed) {
    if (server.isEmpty())
        return;
    CompanyScreen* screen = openCompany();
    ASSERT_NE(screen, nullptr);
    CompanyTableModel* model = screen->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    // The damaged shop keeps its column in its place, so the columns after it do not shift.
    EXPECT_EQ(titles, (QStringList{"Libellé", "Nord", "Sud", "Abîmée", "Serveur", "Total", "Valeur"}));

    // The order is set through the header, as a click would do it, so that the rows can be
    // compared one by one.
    screen->table()->horizontalHeader()->setSortIndicator(model->labelColumn(), Qt::AscendingOrder);
    const int riz = rowOfLabel(model, "riz");
    ASSERT_GE(riz, 0);
    // For rice the total is 7 + 4 + 1 = 12 and the value 7 × 2 + 4 × 2.5 + 1 × 3 = 27, each shop
    // counted at its own price. "—" stands both for a shop without the label and for the one that
    // could not be read.
    QStringList expected{"Huile|—|6|—|—|6|18", "Riz|7|4|—|1|12|27", "Sucre|2|—|—|—|2|3"};
    expected[1].replace(0, 3, model->rowAt(riz).label); // spelt as the first shop read spells it
    EXPECT_EQ(rowTexts(model), expected);

    // Critical in any shop: the label marked, and the shop's own cell.
    EXPECT_EQ(model->data(model->index(riz, 0), Qt::ForegroundRole).isValid(), true);
    // Serveur holds 1 for a minimum of 2, so it is named in the tooltip and its cell is coloured.
    // Nord holds 7 for a minimum of 5 and its cell stays plain.
    EXPECT_TRUE(model->data(model->index(riz, 0), Qt::ToolTipRole).toString().contains("Serveur"));
    EXPECT_TRUE(model->data(model->index(riz, model->shopColumn(3)), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model->data(model->index(riz, model->shopColumn(0)), Qt::ForegroundRole).isValid());

    auto* problems = find<QLabel>(QStringLiteral("companyProblems"));
    ASSERT_NE(problems, nullptr);
    EXPECT_TRUE(problems->isVisible());
    EXPECT_TRUE(problems->text().contains("Abîmée")) << problems->text().toStdString();
    EXPECT_FALSE(problems->text().contains("Nord"));
    // The value is the sum of the rows: 18 + 27 + 3 = 48.
    EXPECT_EQ(find<QLabel>(QStringLiteral("companyTotals"))->text(),
              QStringLiteral("3 articles · Valeur 48"));
}

// On an 800 × 600 screen (the window within its frame) "Valeur" and the totals stay in view.
TEST_F(CompanyScreenTest, ASmallScreenKeepsTheValueAndTheTotalsInView) {
    if (server.isEmpty())
        return;
    CompanyScreen* screen = openCompany();
    ASSERT_NE(screen, nullptr);
    root()->resize(AppRoot::startSize(QSize(800, 600)));
    // The resize reaches the layouts through the event loop, so the loop has to turn once before
    // positions are read.
    QTest::qWait(1);
    QTableView* table = screen->table();
    const int value = screen->model()->valueColumn();
    // The column's left edge plus its width must not pass the viewport's right side, and the next
    // check refuses a column scrolled off to the left. Together they mean that the whole column is
    // seen.
    EXPECT_LE(table->columnViewportPosition(value) + table->columnWidth(value), table->viewport()->width());
    EXPECT_GE(table->columnViewportPosition(value), 0);
    auto* totals = find<QLabel>(QStringLiteral("companyTotals"));
    ASSERT_TRUE(totals->isVisible());
    // The label's place is turned into the window's coordinates, since its own geometry is
    // relative to its parent.
    const QRect shown(totals->mapTo(root(), QPoint(0, 0)), totals->size());
    EXPECT_TRUE(root()->rect().contains(shown));
}

TEST_F(CompanyScreenTest, SearchSortAndExportAsInTheLists) {
    if (server.isEmpty())
        return;
    CompanyScreen* screen = openCompany();
    ASSERT_NE(screen, nullptr);
    CompanyTableModel* model = screen->model();
    // The search ignores case and looks inside the word: "U" keeps Huile and Sucre and drops Riz.
    // The totals follow the rows kept, 18 + 3 = 21.
    type(find<QLineEdit>(QStringLiteral("labelSearch")), QStringLiteral("U"));
    EXPECT_EQ(model->rowCount(), 2); // Huile, Sucre
    EXPECT_EQ(find<QLabel>(QStringLiteral("companyTotals"))->text(),
              QStringLiteral("2 articles · Valeur 21"));

    // By the total, most first; then the other way.
    screen->table()->horizontalHeader()->setSortIndicator(model->totalColumn(), Qt::DescendingOrder);
    EXPECT_EQ(model->rowAt(0).label, QStringLiteral("Huile"));
    // This order is still in force when the file is written below, which is why Sucre comes before
    // Huile there.
    screen->table()->horizontalHeader()->setSortIndicator(model->totalColumn(), Qt::AscendingOrder);
    EXPECT_EQ(model->rowAt(0).label, QStringLiteral("Sucre"));

    // The file holds what the table shows, numbers as a spreadsheet reads them.
    const QString path = screen->writeCsv();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(path.startsWith(downloadsDir()));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")); // a spreadsheet reads it as UTF-8
    // The first three bytes are the mark checked just above. A cell shown as "—" is written empty,
    // while the damaged shop's column keeps its title.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("Libellé;Nord;Sud;Abîmée;Serveur;Total;Valeur\r\n"
                             "Sucre;2;;;;2;3\r\n"
                             "Huile;;6;;;6;18\r\n"));
}

TEST_F(CompanyScreenTest, EnterOnAShopsCellOpensThatShopOnThatLabel) {
    if (server.isEmpty())
        return;
    CompanyScreen* screen = openCompany();
    ASSERT_NE(screen, nullptr);
    pressOnCell(screen, "Huile", 1, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>(QStringLiteral("shopScreen")) != nullptr; }));
    auto* shop = find<ShopScreen>(QStringLiteral("shopScreen"));
    EXPECT_EQ(shop->tabBar()->currentIndex(), 0);
    // The list is there before its lines are, so the test waits for the loading to end before it
    // reads the shop and the search.
    ASSERT_TRUE(waitUntil([&] { return shop->currentList() && !shop->currentList()->isLoading(); }));
    EXPECT_EQ(shop->currentList()->shopId(), QStringLiteral("sud"));
    EXPECT_EQ(shop->currentList()->findChild<QLineEdit*>(QStringLiteral("labelSearch"))->text(),
              QStringLiteral("Huile"));
    // The search text can be in its field before the rows are filtered, so the row count is waited
    // for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return shop->currentList()->model()->rowCount() == 1; }));
    EXPECT_EQ(shop->currentList()->model()->lineAt(0).quantite, 6);
    EXPECT_EQ(find<CompanyScreen>(QStringLiteral("companyScreen")), nullptr);
}

// "Transférer" from a shop's cell (Alt+T): never more than the shop holds; to the server shop, its
// line sent from this till's journal; both columns read again, the server's once its line is there.
// Then from a shop's "Articles": the giving shop is the open one, its list follows.
TEST_F(CompanyScreenTest, ATransferFromTheCompanyViewAndFromAShopsArticles) {
    if (server.isEmpty())
        return;
    CompanyScreen* screen = openCompany();
    ASSERT_NE(screen, nullptr);
    CompanyTableModel* model = screen->model();
    const int riz = rowOfLabel(model, "riz");
    ASSERT_GE(riz, 0);
    QTableView* table = screen->table();
    table->setFocus();
    table->setCurrentIndex(model->index(riz, model->shopColumn(0)));
    QTest::keyClick(table, Qt::Key_T, Qt::AltModifier);
    auto* dialog = find<TransferDialog>(QStringLiteral("transferDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->givingBox()->currentText(), QStringLiteral("Nord"));
    EXPECT_EQ(dialog->quantityBox()->maximum(), 7); // what Nord holds
    // The shop is picked by name and not by position. Were the name not in the box, findText would
    // give -1 and leave no shop chosen.
    dialog->receivingBox()->setCurrentIndex(dialog->receivingBox()->findText(QStringLiteral("Serveur")));
    dialog->quantityBox()->setValue(5);
    click(dialog->findChild<QPushButton*>(QStringLiteral("transferConfirm")));
    // The row is looked up again at each call, because a reload can move it. While the label has
    // no row the text is empty, so a wait on it simply goes on.
    const auto cell = [&](std::size_t shop) {
        const int row = rowOfLabel(model, "riz");
        return row < 0 ? QString() : model->shownText(row, model->shopColumn(shop));
    };
    // Nord goes from 7 to 2 and Serveur from 1 to 6. isComplete is asked as well, so that both
    // columns are read in a view that has finished loading again.
    ASSERT_TRUE(waitUntil([&] { return screen->isComplete() && cell(0) == "2" && cell(3) == "6"; }, 20000))
        << cell(0).toStdString() << " " << cell(3).toStdString();
    EXPECT_EQ(find<TransferDialog>(QStringLiteral("transferDialog")), nullptr);
    // The total is still 2 + 4 + 6 = 12.
    EXPECT_EQ(model->rowAt(rowOfLabel(model, "riz")).total, 12); // moved, not made

    // From Sud's "Articles", on its row of rice.
    PageStack::of(screen)->pop();
    // The company view has been popped, so nothing from here on uses `screen`, `model` or `cell`.
    await(selectBoutique(QStringLiteral("sud")));
    ShopScreen* shop = nullptr;
    // The shop screen, its list and its lines arrive one after the other, so each is checked
    // before the next is touched. `shop` is set by the wait itself and is used after it.
    ASSERT_TRUE(waitUntil([&] {
        shop = find<ShopScreen>(QStringLiteral("shopScreen"));
        return shop && shop->currentList() && !shop->currentList()->isLoading();
    }));
    ArticleListView* list = shop->currentList();
    // Unlike rowOfLabel, this compares the exact text, here "riz" as Sud's own line spells it.
    const auto rowOf = [&](const QString& label) {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->lineAt(r).libelle == label)
                return r;
        return -1;
    };
    ASSERT_GE(rowOf("riz"), 0);
    list->table()->setCurrentIndex(list->model()->index(rowOf("riz"), 0));
    click(find<QPushButton>(QStringLiteral("transferButton")));
    dialog = find<TransferDialog>(QStringLiteral("transferDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->givingBox()->currentText(), QStringLiteral("Sud"));
    EXPECT_FALSE(dialog->givingBox()->isEnabled());
    dialog->receivingBox()->setCurrentIndex(dialog->receivingBox()->findText(QStringLiteral("Nord")));
    dialog->quantityBox()->setValue(3);
    click(dialog->findChild<QPushButton*>(QStringLiteral("transferConfirm")));
    // Sud had 4 and gave 3, so 1 is left. The row is checked first because the list may not hold
    // it while it is read again.
    ASSERT_TRUE(waitUntil(
        [&] { return rowOf("riz") >= 0 && list->model()->lineAt(rowOf("riz")).quantite == 1; }, 10000));
    // Nord is not on screen, so its file is read directly. Its lines add up to 10 - 3 - 5 + 3 = 5,
    // and the 3 that came from Sud's "riz" are counted under Nord's spelling, "Riz".
    const QStringList nord =
        sqliteRows(QDir(supportDir()).filePath(QStringLiteral("nord.db")),
                   QStringLiteral("SELECT sum(quantite) FROM articles WHERE libelle = 'Riz'"));
    EXPECT_EQ(nord, QStringList{"5"});
}

// On a shop's cell that holds none of the label, the shop proposed to give is one that holds it;
// the company's value stays; the message after the transfer has "Annuler", which moves the goods
// back.
TEST_F(CompanyScreenTest, ATransferIsProposedFromAShopThatHoldsTheLabelAndCanBeUndone) {
    if (server.isEmpty())
        return;
    CompanyScreen* screen = openCompany();
    ASSERT_NE(screen, nullptr);
    CompanyTableModel* model = screen->model();
    pressOnCell(screen, "Sucre", 1, Qt::Key_T, Qt::AltModifier); // Sud: none
    auto* dialog = find<TransferDialog>(QStringLiteral("transferDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->givingBox()->currentText(), QStringLiteral("Nord"));
    dialog->receivingBox()->setCurrentIndex(dialog->receivingBox()->findText(QStringLiteral("Sud")));
    dialog->quantityBox()->setValue(2);
    click(dialog->findChild<QPushButton*>(QStringLiteral("transferConfirm")));
    const auto cell = [&](std::size_t shop) {
        const int row = rowOfLabel(model, "Sucre");
        return row < 0 ? QString() : model->shownText(row, model->shopColumn(shop));
    };
    // Nord shows "0" and not "—": its lines for the label remain and cancel out.
    ASSERT_TRUE(waitUntil([&] { return screen->isComplete() && cell(0) == "0" && cell(1) == "2"; }, 20000))
        << cell(0).toStdString() << " " << cell(1).toStdString();
    // Moved, not sold: Sud, which has no price of its own for it, values it at Nord's.
    EXPECT_DOUBLE_EQ(model->rowAt(rowOfLabel(model, "Sucre")).value, 2 * 1.5);
    // The message is read only after both columns have changed, and its button is then looked for
    // inside it.
    auto* message = TransientMessage::current(screen);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("✅ 2 « Sucre » transférés de Nord à Sud"));
    auto* undo = message->findChild<QPushButton*>(QStringLiteral("messageActionButton"));
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), QStringLiteral("Annuler"));
    click(undo);
    // Sud ends at "0" where it began at "—", since the transfer and its undoing both leave a line
    // there.
    ASSERT_TRUE(waitUntil([&] { return screen->isComplete() && cell(0) == "2" && cell(1) == "0"; }, 20000))
        << cell(0).toStdString() << " " << cell(1).toStdString();
    // The message is fetched anew at each try: the undo brings another one, and for a moment there
    // may be none.
    ASSERT_TRUE(waitUntil([&] {
        auto* said = TransientMessage::current(screen);
        return said &&
               said->text() == QStringLiteral("↩️ Transfert annulé : 2 « Sucre » rendus à Nord");
    }));
    // Reads a shop's file itself, each line as "quantity|type", in the order of the ids.
    const auto sucreLines = [&](const char* shop) {
        return sqliteRows(
            QDir(supportDir()).filePath(QString::fromLatin1(shop) + ".db"),
            QStringLiteral("SELECT quantite, type FROM articles WHERE libelle = 'Sucre' ORDER BY id"));
    };
    // Undoing adds lines and erases none. Nord has its first entry, the 2 given and the 2 given
    // back, so 2 - 2 + 2 = 2; Sud has the 2 received and the 2 returned, so 0. The side that gives
    // gets a negative line of type 2, the side that receives a positive one of type 1.
    EXPECT_EQ(sucreLines("nord"), QStringList({"2|0", "-2|2", "2|1"}));
    EXPECT_EQ(sucreLines("sud"), QStringList({"2|1", "-2|2"}));
}

// The table model as the view sees it while shops come in over a search and a sort.
TEST(CompanyTableModelTest, ShopsComingInOverASearchAndASortKeepTheModelWhole) {
    CompanyTableModel model({"Nord", "Sud"});
    // The tester listens to the model's signals from here to the end of the test and stops the
    // program at the first one that breaks the rules of Qt's models. It is attached before the
    // first change so that it sees them all.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The sort and the search are set while the model is still empty, so each shop's lines must be
    // filtered and placed as they come in.
    model.sort(model.totalColumn(), Qt::DescendingOrder);
    model.setSearch(QStringLiteral("r"));
    // A persistent index is kept up to date by the model when rows move, which a plain QModelIndex
    // is not.
    QPersistentModelIndex riz;
    model.addShop(0, {stockLine("Riz", 3, 1, EntryLine), stockLine("Sel", 9, 1, EntryLine),
                      stockLine("Sucre", 1, 1, EntryLine)});
    ASSERT_EQ(model.rowCount(), 2); // Riz, Sucre
    // Rice is first at this point, with 3 against 1 for sugar; "Sel" is hidden, having no "r".
    riz = model.index(0, model.shopColumn(0));
    EXPECT_EQ(model.rowAt(riz.row()).label, QStringLiteral("Riz"));
    model.addShop(1, {stockLine("sucre", 8, 1, EntryLine), stockLine("Poivre", 5, 1, EntryLine)});
    QStringList labels;
    for (int r = 0; r < model.rowCount(); ++r)
        labels << model.rowAt(r).label;
    // Sugar is now 1 + 8 = 9, pepper 5 and rice 3, so rice has moved from the first row to the
    // last. "sucre" joined the row that the first shop had made and kept its spelling.
    EXPECT_EQ(labels, (QStringList{"Sucre", "Poivre", "Riz"}));
    // The cell the user was on follows its row.
    ASSERT_TRUE(riz.isValid());
    EXPECT_EQ(model.rowAt(riz.row()).label, QStringLiteral("Riz"));
    model.setSearch(QString());
    // Clearing the search brings "Sel" back from the lines already given, without adding the shops
    // again. It ties with sugar at 9 and must come first even though the sort is descending.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rowAt(0).label, QStringLiteral("Sel"));
}

// The server shops of one server, read together, each fill their own column among the shop files;
// a server shop of a server out of reach (without a copy on this till) is named with why.
class CompanyServerShopsScreenTest : public ServerGuiFixture {};

TEST_F(CompanyServerShopsScreenTest, TheServerShopsOfOneServerEachInTheirColumn) {
    if (server.isEmpty())
        return;
    const OtherServerShop other(server);
    startWith(QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"Serveur","ville":"Paris","serveur":"%2"},)"
                             R"({"id":"nord","nom":"Nord","ville":"Lyon"},)"
                             R"({"id":"loin","nom":"Loin","ville":"Brest","serveur":"%3"},)"
                             R"({"id":"%4","nom":"Autre","ville":"Nice","serveur":"%2"}],)"
                             R"("selectedBoutiqueId":"0"})")
                  .arg(shopId, server, QStringLiteral("host=127.0.0.1 port=1 dbname=none connect_timeout=2"),
                       other.id));
    const std::vector<std::pair<QString, std::vector<Article>>> written{
        {shopId, {stockLine("Riz", 5, 2, EntryLine, 1), stockLine("Riz", -1, 2, SaleLine)}},
        {other.id, {stockLine("riz", 3, 2, PurchaseLine), stockLine("Thé", 2, 4, EntryLine)}}};
    for (const auto& shopLines : written)
        await(ServerWorker::instance().run([server = server, shopLines] {
            return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
                ServerStore store(std::move(connection), shopLines.first);
                for (const Article& line : shopLines.second)
                    store.write(LineWrite{LineWrite::Insert, line, std::nullopt}, {});
                return 0;
            });
        }));
    const std::shared_ptr<ShopStore> nord = openShopStore(QStringLiteral("nord"), std::nullopt);
    await(nord->write(LineWrite{LineWrite::Insert, stockLine("Thé", 7, 4, EntryLine), std::nullopt}, {}));

    click(find<QPushButton>(QStringLiteral("companyButton")));
    auto* screen = find<CompanyScreen>(QStringLiteral("companyScreen"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->isComplete(); }, 15000));
    CompanyTableModel* model = screen->model();
    screen->table()->horizontalHeader()->setSortIndicator(model->labelColumn(), Qt::AscendingOrder);
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->shownText(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, (QStringList{"Riz|4|—|—|3|7|14", "Thé|—|7|—|2|9|36"}));
    const QString problems = find<QLabel>(QStringLiteral("companyProblems"))->text();
    EXPECT_TRUE(problems.contains(QStringLiteral("Loin : illisible"))) << problems.toStdString();
    EXPECT_FALSE(problems.contains(QStringLiteral("Serveur"))) << problems.toStdString();
    EXPECT_FALSE(problems.contains(QStringLiteral("Autre"))) << problems.toStdString();
}
