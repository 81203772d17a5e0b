#include "store/StockLines.h"

#include "core/RunDetached.h"
#include "db/ArticleSchema.h"
#include "db/DatabaseWorker.h"
#include "db/StockDatabase.h"
#include "screens/stock/ArticleTableModel.h"
#include "support/Await.h"
#include "support/LineText.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <random>

namespace {
FetchParams aggregated(bool criticalOnly) {
    FetchParams params;
    params.aggregate = true;
    params.groupBy = QStringList{QStringLiteral("libelle")};
    params.criticalOnly = criticalOnly;
    params.shopId = QStringLiteral("shop");
    return params;
}
// Every list a shop shows: "Articles", the critical page, and the three kinds.
const FetchParams kLists[] = {aggregated(false), aggregated(true), plain(EntryLine), plain(PurchaseLine),
                              plain(SaleLine)};

Article line(const QString& label, std::int64_t quantity, std::int64_t type, std::int64_t minimum = 0,
             int day = 17) {
    Article article = blankArticle();
    article.libelle = label;
    article.quantite = type == SaleLine ? -quantity : quantity;
    article.prix = 1.5;
    article.type = type;
    article.quantite_minimale = minimum;
    article.date = *LocalDateTime::fromParts(2024, 5, day, 10, 0, 0);
    return article;
}

QStringList shown(const StockList& list) {
    QStringList rows;
    for (int r = 0; r < list.rowCount(); ++r)
        rows << lineText(list.at(r));
    return rows;
}

QStringList shown(const ArticleTableModel& model) {
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows << lineText(model.lineAt(r));
    return rows;
}
} // namespace

class StockLinesTest : public TempSupportDir {
  protected:
    void TearDown() override {
        ASSERT_TRUE(QTest::qWaitFor([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
        TempSupportDir::TearDown();
    }

    QStringList fresh(const FetchParams& params) {
        QStringList rows;
        for (const Article& a : await(fetchLines(params)).lines)
            rows << lineText(a);
        return rows;
    }
    // The rows a search shows, from a fresh fetch: label contains (letter case ignored), same day.
    QStringList freshSearched(const FetchParams& params, const QString& label, const QString& day) {
        QStringList rows;
        for (const Article& a : await(fetchLines(params)).lines)
            if (a.libelle.toLower().contains(label.toLower()) &&
                a.date.date().toString(QStringLiteral("yyyy-MM-dd")).contains(day))
                rows << lineText(a);
        return rows;
    }
    static void waitLoaded(const std::shared_ptr<StockList>& list) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->state() != StockList::State::Loading; }));
        ASSERT_EQ(list->state(), StockList::State::Complete) << list->failure().toStdString();
    }
    std::vector<std::shared_ptr<StockList>> openAll(StockLines& lines) {
        std::vector<std::shared_ptr<StockList>> lists;
        for (const FetchParams& params : kLists)
            lists.push_back(lines.list(params));
        for (const auto& list : lists)
            waitLoaded(list);
        return lists;
    }
    // Every list shows what a fresh fetch of it gives.
    void expectAllFresh(const std::vector<std::shared_ptr<StockList>>& lists, const std::string& step) {
        for (const auto& list : lists)
            ASSERT_EQ(shown(*list), fresh(list->params()))
                << step << " — list aggregate=" << list->params().aggregate
                << " critical=" << list->params().criticalOnly
                << " type=" << list->params().type.value_or(-1);
    }
};

TEST_F(StockLinesTest, ALabelsSumAndStatusFollowEachWrite) {
    StockLines lines(QStringLiteral("shop"));
    const auto lists = openAll(lines);
    const auto& stock = *lists[0];
    const auto& critical = *lists[1];
    auto labelsOf = [](const StockList& list) {
        QStringList out;
        for (int r = 0; r < list.rowCount(); ++r)
            out << QStringLiteral("%1=%2").arg(list.at(r).libelle).arg(list.at(r).quantite);
        return out;
    };

    // The first line of a label: a new row in "Articles", critical at once when at its minimum.
    const Article riz = await(lines.insert(line("Riz", 5, EntryLine, 5)));
    EXPECT_EQ(labelsOf(stock), QStringList("Riz=5"));
    EXPECT_EQ(labelsOf(critical), QStringList("Riz=5"));
    // Above its minimum after a purchase; back to it after a sale.
    const Article purchase = await(lines.insert(line("Riz", 1, PurchaseLine)));
    EXPECT_EQ(labelsOf(stock), QStringList("Riz=6"));
    EXPECT_EQ(labelsOf(critical), QStringList());
    const Article sale = await(lines.insert(line("Riz", 1, SaleLine)));
    EXPECT_EQ(labelsOf(critical), QStringList("Riz=5"));
    // A line whose label changes: both labels follow.
    Article renamed = purchase;
    renamed.libelle = QStringLiteral("Sel");
    await(lines.update(renamed));
    EXPECT_EQ(labelsOf(stock), QStringList({"Sel=1", "Riz=4"}));
    EXPECT_EQ(labelsOf(critical), QStringList("Riz=4")); // "Sel" is above its minimum of 0
    expectAllFresh(lists, "after the label change");
    // The last line of a label deleted: the label leaves every aggregated list.
    await(lines.remove(*renamed.id));
    EXPECT_EQ(labelsOf(stock), QStringList("Riz=4"));
    EXPECT_EQ(labelsOf(critical), QStringList("Riz=4"));
    await(lines.remove(*sale.id));
    await(lines.remove(*riz.id));
    EXPECT_EQ(stock.rowCount(), 0);
    EXPECT_EQ(critical.rowCount(), 0);
    expectAllFresh(lists, "after the last deletion");

    // A line changed or deleted elsewhere: the update says so and the row leaves the list.
    const Article kept = await(lines.insert(line("Thé", 2, PurchaseLine)));
    sqliteExec(StockDatabase::shopFilePath("shop"), "DELETE FROM articles");
    EXPECT_EQ(awaitError(lines.update(kept)), "la ligne n'existe plus dans la base");
    expectAllFresh(lists, "after a line vanished");
}

TEST_F(StockLinesTest, ALongListShowsItsFirstRowsThenTheRestAndASearchTypedMeanwhileApplies) {
    await(StockDatabase::instance().database(QStringLiteral("shop"))); // makes the file and its table
    QString insert = QStringLiteral("INSERT INTO articles (libelle, quantite, prix, date, type) VALUES ");
    const int count = static_cast<int>(StockLines::kFirstRows) * 3;
    for (int i = 0; i < count; ++i)
        insert += QStringLiteral("%1('L%2', 1, 1.0, '2024-05-17T10:00:00.000', 0)").arg(i ? "," : "").arg(i);
    sqliteExec(StockDatabase::shopFilePath("shop"), insert);

    StockLines lines(QStringLiteral("shop"));
    auto list = lines.list(plain(EntryLine));
    ArticleTableModel model(EntryLine);
    model.setList(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.applyFilters(QStringLiteral("l1"), QString()); // typed before any row is there
    std::vector<int> seen;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen.push_back(list->rowCount()); });
    waitLoaded(list);
    // The newest rows came first, on their own; the rest came under them.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], static_cast<int>(StockLines::kFirstRows));
    EXPECT_EQ(list->rowCount(), count);
    EXPECT_EQ(shown(model), freshSearched(plain(EntryLine), "l1", ""));
}

TEST_F(StockLinesTest, AReadForADiscardedListIsInterruptedAndItsAnswerDropped) {
    StockLines lines(QStringLiteral("shop"));
    for (int i = 0; i < 3; ++i)
        await(lines.insert(line(QStringLiteral("L%1").arg(i), 1, PurchaseLine)));
    // Opened and discarded at once: its read never delays the list opened next.
    std::weak_ptr<StockList> discarded = lines.list(plain(EntryLine));
    EXPECT_TRUE(discarded.expired());
    auto purchases = lines.list(plain(PurchaseLine));
    waitLoaded(purchases);
    EXPECT_EQ(purchases->rowCount(), 3);
    // Read again twice: only the last answer counts, once.
    runDetached(lines.reload(purchases));
    await(lines.reload(purchases));
    EXPECT_EQ(purchases->state(), StockList::State::Complete);
    EXPECT_EQ(shown(*purchases), fresh(plain(PurchaseLine)));
}

TEST_F(StockLinesTest, AnInterruptedReadStopsAndTheConnectionServesTheNextStatement) {
    StockLines lines(QStringLiteral("shop"));
    for (int i = 0; i < 5; ++i)
        await(lines.insert(line(QStringLiteral("L%1").arg(i), 1, EntryLine)));
    ConnectionPtr connection = await(StockDatabase::instance().database(QStringLiteral("shop")));
    const BuiltStatement built = buildFetchStatement(plain(EntryLine));
    struct Outcome {
        bool interrupted = false;
        std::size_t rowsAfter = 0;
    };
    // Stopped half-way (from the worker itself here: sqlite3_interrupt works from any thread).
    auto halfWay = DatabaseWorker::instance().run([connection, built] {
        Outcome outcome;
        ReadInterruption interruption;
        ReadOptions options;
        options.interruption = &interruption;
        options.firstRowCount = 2;
        options.firstRows = [&](FetchedLines) { interruption.interrupt(); };
        try {
            readArticles(*connection, built, options);
        } catch (const ReadInterrupted&) {
            outcome.interrupted = true;
        }
        outcome.rowsAfter = readArticles(*connection, built).lines.size();
        return outcome;
    });
    const Outcome outcome = await(std::move(halfWay));
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.rowsAfter, 5u);
    // Stopped before it began: nothing is read.
    auto before = DatabaseWorker::instance().run([connection, built] {
        ReadInterruption interruption;
        interruption.interrupt();
        ReadOptions options;
        options.interruption = &interruption;
        try {
            readArticles(*connection, built, options);
        } catch (const ReadInterrupted&) {
            return true;
        }
        return false;
    });
    EXPECT_TRUE(await(std::move(before)));
}

TEST_F(StockLinesTest, ARowsReadAgainReplaceTheFormerOnesAsAWhole) {
    StockLines lines(QStringLiteral("shop"));
    for (int i = 0; i < 3; ++i)
        await(lines.insert(line(QStringLiteral("L%1").arg(i), 1, PurchaseLine)));
    auto list = lines.list(plain(PurchaseLine));
    waitLoaded(list);
    ArticleTableModel model(PurchaseLine);
    model.setList(list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Changed behind the program's back, and one more line: read again, the view is told of every
    // row, not only of the one added.
    sqliteExec(StockDatabase::shopFilePath("shop"), "UPDATE articles SET libelle = 'Changé' WHERE id = 3");
    sqliteExec(StockDatabase::shopFilePath("shop"),
               "INSERT INTO articles (libelle, quantite, prix, date, type) "
               "VALUES ('L3', 1, 1.0, '2024-05-17T10:00:00.000', 1)");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    await(lines.reload(list));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(shown(model), fresh(plain(PurchaseLine)));
}

// A file another program made (lines, no sums, no label index) opens at once: its plain lists are
// read without the sums being built, "Articles" first shows the labels of the newest lines with
// figures still being counted, then every label with the sums of its lines; a save made meanwhile
// is counted in.
TEST_F(StockLinesTest, AFileAnotherProgramMadeShowsItsLabelsAtOnceThenTheirCountedSums) {
    const QString path = StockDatabase::shopFilePath("shop");
    sqliteShell(path, QString::fromStdString(ArticleSchema::createTable()) +
                          QStringLiteral(
                              "; INSERT INTO articles (libelle, quantite, prix, date, type, "
                              "quantite_minimale) VALUES ('Riz', 7, 1.0, '2024-05-17', 0, 3), "
                              "('Sel', 1, 1.0, '2024-05-17', 0, 2), ('Riz', -5, 1.0, '2024-05-18', 2, 0)"));
    StockLines lines(QStringLiteral("shop"));
    auto sales = lines.list(plain(SaleLine));
    waitLoaded(sales);
    EXPECT_EQ(sqliteRows(path, "SELECT count(*) FROM sqlite_master WHERE name IN ('sommes_par_libelle', "
                               "'articles_libelle')"),
              QStringList{"0"})
        << "a plain list waits for no sums";

    auto articles = lines.list(aggregated(false));
    ArticleTableModel model(-1);
    model.setList(articles);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList stages;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] {
        QStringList row;
        for (int r = 0; r < model.rowCount(); ++r)
            row << model.lineAt(r).libelle + QLatin1Char('=') +
                       model.index(r, model.columnOf(StockColumn::Quantity)).data().toString();
        stages << (articles->counting() ? QStringLiteral("counting ") : QStringLiteral("counted ")) +
                      row.join(QLatin1Char(' '));
    });
    waitLoaded(articles);
    EXPECT_EQ(stages, QStringList({"counting Riz=… Sel=…", "counted Sel=1 Riz=2"}));

    await(lines.insert(line(QStringLiteral("Sel"), 4, PurchaseLine)));
    auto critical = lines.list(aggregated(true));
    waitLoaded(critical);
    expectAllFresh({articles, critical, sales}, "after a save");
    EXPECT_EQ(shown(*articles).size(), 2);
    EXPECT_EQ(sqliteRows(path, "SELECT total(lignes) FROM sommes_par_libelle"), QStringList{"4.0"});
}
