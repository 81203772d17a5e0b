/*
 * Drives the stock lists on a real SQLite file and checks how they sort, search, total and load
 * their rows. Lines get in two ways: through the StockLines store shared with the views, which
 * updates a list already open, or by raw SQL on the shop's file, done here before the view opens.
 * A test then acts on the header or the search fields and compares the model's rows, in shown
 * order, or a label's text. Sorting and loading end later, through the event loop, so their result
 * is read after a wait, except where the waiting state is itself under test.
 */
#include "db/DatabaseWorker.h"
#include "db/StockDatabase.h"
#include "model/AmountFormat.h"
#include "screens/stock/ArticleListView.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/GuiFixture.h"
#include "support/SqliteFile.h"

#include <QAction>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolTip>

namespace {
using C = ArticleTableModel::Column;

// Takes the quantity as a user would type it. A sale is stored negated: datedLine("Riz", 2, 1.5,
// SaleLine) holds -2, while the lists and their totals show 2 and 3.
Article datedLine(const QString& label, std::int64_t quantity, double price, std::int64_t type, int day = 17,
                  std::int64_t minimum = 0) {
    Article a = blankArticle();
    a.libelle = label;
    a.quantite = type == SaleLine ? -quantity : quantity;
    a.prix = price;
    a.type = type;
    a.quantite_minimale = minimum;
    // The day must exist in May, as the result is dereferenced unchecked. The hour is fixed, so
    // two lines of one day are equal for a sort by date.
    a.date = *LocalDateTime::fromParts(2024, 5, day, 10, 0, 0);
    return a;
}

// A line written into the shop's file by another program (which may give two inventory lines one
// label, letter case aside: the program itself refuses it).
void writeByAnotherProgram(const Article& a) {
    // The shop's database must have been opened once before, so that the file and its table exist.
    // The values are pasted into the SQL text, so a label given here must hold no apostrophe and
    // no % followed by a digit, which a later arg() would fill.
    sqliteExec(StockDatabase::shopFilePath("shop"),
               QStringLiteral("INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) "
                              "VALUES ('%1', %2, %3, '%4', %5, %6)")
                   .arg(a.libelle)
                   .arg(a.quantite)
                   .arg(formatDecimal(a.prix))
                   .arg(a.date.toIsoText())
                   .arg(a.type)
                   .arg(a.quantite_minimale));
}

// Picks one of three kinds of list. The critical flag is tested first and wins whatever the type;
// a negative type then means the stock view, and any other type the list of that type's lines. The
// first two work by label, the last one line by line.
ArticleListParams params(std::int64_t type, bool critical = false) {
    const QStringList byLabel{QStringLiteral("libelle")};
    if (critical)
        return {false, QStringLiteral("Stock Critique"), true, true, -1, byLabel};
    if (type < 0)
        return {false, QString(), true, false, -1, byLabel};
    return {true, QStringLiteral("Ajouter"), false, false, type, std::nullopt};
}
} // namespace

// The host widget is the parent of each view a test opens, so views a test does not delete itself
// go with it. The store is shared, so a line inserted through it reaches the open view.
class SortAndTotalsTest : public GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(1400, 800);
        host->show();
        lines = std::make_shared<StockLines>(QStringLiteral("shop"));
    }
    void TearDown() override {
        // Answers still on their way from the database worker are let in before the widgets they
        // may concern are destroyed. If the wait fails, ASSERT leaves the function and the rest of
        // the teardown is skipped.
        ASSERT_TRUE(waitUntil([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
        host.reset();
        GuiFixture::TearDown();
    }
    ArticleListView* open(const ArticleListParams& p) {
        auto* view = new ArticleListView(p, lines, host.get());
        view->show();
        // EXPECT and not ASSERT, which can only be used in a function returning void. After a
        // timeout the view is returned still loading, and the caller's own checks fail.
        EXPECT_TRUE(waitUntil([&] { return !view->isLoading(); }));
        return view;
    }
    static QStringList labels(const ArticleTableModel* model) {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->lineAt(r).libelle;
        return out;
    }
    // As the user sorts: a click on the column's title, a second one for the other way.
    static void sortBy(ArticleListView* view, C column, Qt::SortOrder order) {
        QHeaderView* header = view->table()->horizontalHeader();
        const int section = view->model()->columnOf(column);
        // The middle of the title, in the header viewport's coordinates. Near an edge, the press
        // would be taken as the start of a column resize.
        const QPoint title(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                           header->height() / 2);
        // Clicks until the indicator shows the wanted column and order, twice at most, and not at
        // all if it already does. Where the first click sorts ascending, a descending case needs
        // the second.
        for (int click = 0; click < 2 && (header->sortIndicatorSection() != section ||
                                          header->sortIndicatorOrder() != order);
             ++click) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
            // The sort must be in before the next click or the caller's reading of the rows. A
            // failed ASSERT leaves this helper only; the calling test goes on.
            ASSERT_TRUE(waitUntil([&] { return !view->model()->isSorting(); }));
        }
        ASSERT_EQ(header->sortIndicatorSection(), section);
        ASSERT_EQ(header->sortIndicatorOrder(), order);
    }

    std::unique_ptr<QWidget> host;
    std::shared_ptr<StockLines> lines;
};

TEST_F(SortAndTotalsTest, EachColumnSortsBothWaysTiesKeepTheListsOrder) {
    // Oldest first: "riz" and "Riz" are one word to a reader; 10 sorts after 9 (numbers by value).
    await(StockDatabase::instance().database(QStringLiteral("shop")));
    // Lists show the newest line first, so these five start as "Sucre n°9", "Riz", "Écrou", "riz",
    // "Sucre n°10". That is the order ties fall back on, in both directions.
    writeByAnotherProgram(datedLine("Sucre n°10", 5, 2.0, EntryLine, 18, 8));
    writeByAnotherProgram(datedLine("riz", 5, 1.5, EntryLine, 17, 2));
    writeByAnotherProgram(datedLine("Écrou", 1, 9.0, EntryLine, 19, 4));
    writeByAnotherProgram(datedLine("Riz", 3, 1.5, EntryLine, 17, 0));
    writeByAnotherProgram(datedLine("Sucre n°9", 7, 0.5, EntryLine, 16, 9));
    struct Case {
        ArticleListParams list;
        C column;
        Qt::SortOrder order;
        QStringList expected;
    };
    // Ties are what these cases are about. "Riz" stays before "riz" by label both ascending and
    // descending, and by price, both being 1.5. By quantity, "riz" and "Sucre n°10" both have 5
    // and keep the list's order. By status the critical labels come first: 7 against a minimum of
    // 9, 1 against 4, 5 against 8. By amount: 10, 9, 7.5, 4.5 and 3.5.
    const Case cases[] = {
        {params(EntryLine), C::Id, Qt::AscendingOrder, {"Sucre n°10", "riz", "Écrou", "Riz", "Sucre n°9"}},
        {params(EntryLine), C::Label, Qt::AscendingOrder, {"Écrou", "Riz", "riz", "Sucre n°9", "Sucre n°10"}},
        {params(EntryLine),
         C::Label,
         Qt::DescendingOrder,
         {"Sucre n°10", "Sucre n°9", "Riz", "riz", "Écrou"}},
        {params(EntryLine),
         C::Quantity,
         Qt::AscendingOrder,
         {"Écrou", "Riz", "riz", "Sucre n°10", "Sucre n°9"}},
        {params(EntryLine),
         C::Price,
         Qt::DescendingOrder,
         {"Écrou", "Sucre n°10", "Riz", "riz", "Sucre n°9"}},
        {params(EntryLine), C::Date, Qt::AscendingOrder, {"Sucre n°9", "Riz", "riz", "Sucre n°10", "Écrou"}},
        {params(-1), C::Amount, Qt::DescendingOrder, {"Sucre n°10", "Écrou", "riz", "Riz", "Sucre n°9"}},
        {params(-1), C::Status, Qt::AscendingOrder, {"Sucre n°9", "Écrou", "Sucre n°10", "Riz", "riz"}},
        {params(-1, true), C::Minimum, Qt::AscendingOrder, {"Écrou", "Sucre n°10", "Sucre n°9"}},
        {params(-1, true), C::ToOrder, Qt::DescendingOrder, {"Écrou", "Sucre n°10", "Sucre n°9"}},
    };
    for (const Case& c : cases) {
        ArticleListView* view = open(c.list);
        sortBy(view, c.column, c.order);
        EXPECT_EQ(labels(view->model()), c.expected)
            << view->model()
                   ->headerData(view->model()->columnOf(c.column), Qt::Horizontal, Qt::DisplayRole)
                   .toString()
                   .toStdString()
            << (c.order == Qt::AscendingOrder ? " ↑" : " ↓");
        // Each case starts from a new view, so no sort is carried over from the case before.
        delete view;
    }
    // The critical page says how many to order: what brings the stock above the minimum (the
    // minimum less the stock, plus one), never below 0.
    ArticleListView* critical = open(params(-1, true));
    const ArticleTableModel* model = critical->model();
    QStringList toOrder;
    for (int r = 0; r < model->rowCount(); ++r)
        toOrder << model->data(model->index(r, model->columnOf(C::ToOrder)), Qt::DisplayRole).toString();
    // "riz" (5 above 2) and "Riz" (3 above 0) are not critical and stay out. With no sort asked
    // for, the rest come newest first.
    EXPECT_EQ(labels(model), QStringList({"Sucre n°9", "Écrou", "Sucre n°10"}));
    // In row order: 9 - 7 + 1 = 3, 4 - 1 + 1 = 4, 8 - 5 + 1 = 4.
    EXPECT_EQ(toOrder, QStringList({"3", "4", "4"}));
}

TEST_F(SortAndTotalsTest, TheButtonsColumnDoesNotSortAndASortHoldsThroughSearchesSavesAndReloads) {
    for (const char* label : {"Thé", "Café", "Riz", "Sel"})
        await(lines->insert(datedLine(label, 1, 1.0, PurchaseLine)));
    ArticleListView* view = open(params(PurchaseLine));
    sortBy(view, C::Label, Qt::AscendingOrder);
    EXPECT_EQ(labels(view->model()), QStringList({"Café", "Riz", "Sel", "Thé"}));
    // Set in code, so that the header really points at the buttons' column for a moment. The model
    // must keep its sort by label and the indicator must return there, or the arrow would name a
    // column the rows do not follow.
    view->table()->horizontalHeader()->setSortIndicator(view->model()->columnOf(C::Actions),
                                                        Qt::AscendingOrder);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model()->sortColumn(), view->model()->columnOf(C::Label));
    EXPECT_EQ(view->table()->horizontalHeader()->sortIndicatorSection(), view->model()->columnOf(C::Label));

    // (The search sets accents aside: "é" finds "Sel" too.)
    view->findChild<QLineEdit*>("labelSearch")->setText("é");
    EXPECT_EQ(labels(view->model()), QStringList({"Café", "Sel", "Thé"}));
    // Saved while both a search and a sort are on: the new line matches "é", so it has to appear
    // at once, at its sorted place and not on top as the newest.
    await(lines->insert(datedLine("Pâté", 1, 1.0, PurchaseLine)));
    EXPECT_EQ(labels(view->model()), QStringList({"Café", "Pâté", "Sel", "Thé"}));
    view->findChild<QLineEdit*>("labelSearch")->setText("");
    await(view->reload());
    // A reload brings the rows in the list's order again, and the sort kept from before may still
    // be running on them.
    ASSERT_TRUE(waitUntil([&] { return !view->model()->isSorting(); }));
    EXPECT_EQ(labels(view->model()), QStringList({"Café", "Pâté", "Riz", "Sel", "Thé"}));
}

TEST_F(SortAndTotalsTest, ALongListIsSortedOffTheWindowThreadAndKeepsItsPlaceForNewLines) {
    await(StockDatabase::instance().database(QStringLiteral("shop")));
    // Past the threshold by a margin, so the sort has to leave the window's thread. Labels repeat
    // each 997 lines, which gives every label several equal rows.
    const int count = ArticleTableModel::kSortOffThreadRows + 5000;
    QString insert = QStringLiteral("INSERT INTO articles (libelle, quantite, prix, date, type) VALUES ");
    for (int i = 0; i < count; ++i)
        insert += QStringLiteral("%1('L%2', %3, 1.0, '2024-05-17T10:00:00.000', 1)")
                      .arg(i ? "," : "")
                      .arg(i % 997)
                      .arg(i % 13);
    // One statement for all the rows, which SQLite writes as a single transaction. The literal
    // type 1 has to be the value of PurchaseLine, or the list opened next would not hold these
    // rows.
    sqliteExec(StockDatabase::shopFilePath("shop"), insert);
    ArticleListView* view = open(params(PurchaseLine));
    // Listens before the sort starts, so its end cannot be missed.
    QSignalSpy sorted(view->model(), &ArticleTableModel::sorted);
    // Not sortBy(), which returns once the sort is over: the next check needs it still running.
    view->table()->horizontalHeader()->setSortIndicator(view->model()->columnOf(C::Label),
                                                        Qt::DescendingOrder);
    EXPECT_TRUE(view->model()->isSorting()); // the rows keep the list's order until the sort is in
    ASSERT_TRUE(waitUntil([&] { return sorted.count() > 0; }));
    const ArticleTableModel* model = view->model();
    ASSERT_EQ(model->rowCount(), count);
    EXPECT_EQ(model->lineAt(0).libelle, "L996");
    EXPECT_EQ(model->lineAt(count - 1).libelle, "L0");
    await(lines->insert(datedLine("L500", 1, 1.0, PurchaseLine)));
    int found = -1;
    // Row 0 of the underlying list is the newest line, the one just inserted. Its id is looked up
    // in the sorted model, since its label alone would match many rows.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->lineAt(r).id == model->list()->at(0).id)
            found = r;
    // Guards the reading of the row above. The new line goes below the last "L501" and above the
    // older "L500" lines, even though the sort is descending.
    ASSERT_GE(found, 1);
    EXPECT_EQ(model->lineAt(found - 1).libelle, "L501");
    EXPECT_EQ(model->lineAt(found + 1).libelle, "L500"); // equal labels: the newest first
}

TEST_F(SortAndTotalsTest, TheTotalsUnderAListCountAndAddTheShownLines) {
    await(lines->insert(datedLine("Riz", 2, 1.5, SaleLine, 17)));
    await(lines->insert(datedLine("Sel", 3, 1000.0, SaleLine, 17)));
    await(lines->insert(datedLine("Riz", 1, 2.0, SaleLine, 18)));
    ArticleListView* sales = open(params(SaleLine));
    auto* totals = sales->findChild<QLabel*>("shownTotals");
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->text(), "3 lignes · Total 3\u202f005");
    // A day's sales: the date search.
    sales->findChild<QLineEdit*>("dateSearch")->setText("2024-05-17");
    EXPECT_EQ(totals->text(), "2 lignes · Total 3\u202f003");
    sales->findChild<QLineEdit*>("labelSearch")->setText("riz");
    // The two searches combine: of the two "Riz" sales, one is of the 17th, and 2 × 1.5 = 3.
    EXPECT_EQ(totals->text(), "1 ligne · Total 3");
    await(lines->insert(datedLine("Riz", 4, 0.5, SaleLine, 17)));
    // The new sale passes both searches, so it counts at once: 3 + 4 × 0.5 = 5.
    EXPECT_EQ(totals->text(), "2 lignes · Total 5");
    sales->findChild<QLineEdit*>("labelSearch")->setText("zzz");
    EXPECT_EQ(totals->text(), "0 ligne · Total 0");
}

TEST_F(SortAndTotalsTest, ADateSearchTakesOneDayOrARangeAndTheCrossEmptiesIt) {
    for (int day : {16, 17, 18, 19})
        await(lines->insert(datedLine(QStringLiteral("Vente du %1").arg(day), 1, 10.0, SaleLine, day)));
    ArticleListView* sales = open(params(SaleLine));
    auto* field = sales->findChild<QLineEdit*>("dateSearch");
    auto* clear = field->findChild<QAction*>("clearDateSearch");
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());
    // Stands in for the calendar, so a click on the field returns with its answers already taken
    // and needs no wait.
    FakeDatePicker picker;
    struct Case {
        std::optional<QDate> from, to;
        const char* text;
        QStringList shown;
    };
    const Case cases[] = {
        {QDate(2024, 5, 17), QDate(2024, 5, 18), "17/05/2024 → 18/05/2024", {"Vente du 18", "Vente du 17"}},
        {QDate(2024, 5, 17), std::nullopt, "17/05/2024", {"Vente du 17"}}, // "Annuler" keeps one day
        {QDate(2024, 5, 19), QDate(2024, 5, 19), "19/05/2024", {"Vente du 19"}},
    };
    for (const Case& c : cases) {
        // One click asks twice, for the first day and then the last. The prompts are cleared so
        // that each case compares its own two. The field still holds the previous case's dates,
        // which the new answer must replace.
        picker.answers = {c.from, c.to};
        picker.prompts.clear();
        QTest::mouseClick(field, Qt::LeftButton);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(labels(sales->model()), c.shown) << c.text;
        EXPECT_EQ(picker.prompts,
                  QStringList({"Rechercher à partir du…", "… jusqu’au (Annuler : ce seul jour)"}));
        EXPECT_EQ(picker.shownFirst, *c.from); // the last day is never before the first
    }
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(clear->isVisible());
    // Emptying the field lifts the filter as well: the four sales of 10 are back, 40 in all.
    EXPECT_EQ(sales->model()->rowCount(), 4);
    EXPECT_EQ(sales->findChild<QLabel*>("shownTotals")->text(), "4 lignes · Total 40");
}

TEST_F(SortAndTotalsTest, ACutTextShowsWholeInATooltipAndAShortOneShowsNone) {
    const QString longLabel =
        QStringLiteral("Farine de blé T65 bio, moulue sur meule de pierre, sac de 25 kg");
    await(lines->insert(datedLine(longLabel, 1, 1.0, PurchaseLine)));
    await(lines->insert(datedLine(QStringLiteral("Riz"), 1, 1.0, PurchaseLine)));
    ArticleListView* view = open(params(PurchaseLine));
    QTableView* table = view->table();
    const int labelColumn = view->model()->columnOf(C::Label);
    // Narrow enough to cut the long label and still wide enough for "Riz".
    table->horizontalHeader()->resizeSection(labelColumn, 120);
    // Sends the tooltip event straight to the viewport, in its coordinates, which spares the hover
    // delay. An empty answer means that no tooltip is up.
    auto tooltipAt = [&](int row) {
        const QPoint at = table->visualRect(view->model()->index(row, labelColumn)).center();
        QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Asked first, as a tooltip left up by the long label would be read as this row's.
    EXPECT_EQ(tooltipAt(0), QString()); // "Riz" fits
    EXPECT_EQ(tooltipAt(1), longLabel); // the older line, below
}

// While a long list is still on its way, its first rows show but no count or sum does: those of
// the first rows would be wrong. They appear once every row is in.
TEST_F(SortAndTotalsTest, CountsAndSumsShowOnlyOnceEveryRowIsIn) {
    await(StockDatabase::instance().database(QStringLiteral("shop")));
    // Four times the first batch, so most rows come after it. The expected texts below spell out
    // 2,000 lines, so a change of kFirstRows means changing them too.
    const int count = static_cast<int>(StockLines::kFirstRows) * 4;
    QString insert = QStringLiteral("INSERT INTO articles (libelle, quantite, prix, date, type) VALUES ");
    for (int i = 0; i < count; ++i)
        insert += QStringLiteral("%1('L%2', -1, 2.0, '2024-05-17T10:00:00.000', 2)").arg(i ? "," : "").arg(i);
    sqliteExec(StockDatabase::shopFilePath("shop"), insert);
    // Each row is one sale of 1 at 2.0 under its own label. The sales list adds them to 4,000; the
    // stock view values a stock of -1 per label, hence -4,000.
    const struct {
        ArticleListParams list;
        const char* label;
        QString complete;
    } cases[] = {
        {params(SaleLine), "shownTotals", QString::fromUtf8("2\u202f000 lignes · Total 4\u202f000")},
        {params(-1), "totalValue", QString::fromUtf8("Valeur Total -4\u202f000")},
    };
    for (const auto& c : cases) {
        // Built by hand because open() returns after loading, too late to watch the label
        // meanwhile.
        auto* view = new ArticleListView(c.list, lines, host.get());
        view->show();
        auto* label = view->findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        QStringList whileLoading;
        // Notes the label's text at each model reset that happens during loading. The lambda
        // refers to locals of this turn, and the view is deleted before they go.
        QObject::connect(view->model(), &QAbstractItemModel::modelReset, [&] {
            if (view->isLoading())
                whileLoading << label->text();
        });
        EXPECT_TRUE(waitUntil([&] { return !view->isLoading(); }));
        // Without this check, a list that came in one piece would leave the loop below nothing to
        // compare, and the test would pass without testing.
        EXPECT_FALSE(whileLoading.isEmpty()) << c.label; // the first rows came on their own
        for (const QString& text : whileLoading)
            EXPECT_EQ(text, ArticleListView::kFiguresLoading) << c.label;
        EXPECT_EQ(label->text(), c.complete);
        delete view;
    }
}
