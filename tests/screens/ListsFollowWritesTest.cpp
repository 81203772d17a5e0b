/*
 * Keeps sixteen article lists open on one shared StockLines and writes to them through their own
 * widgets in 300 pseudo-random steps. After each step every list's rows and totals are compared
 * with an answer worked out here from a new fetch, filtered and sorted without the list's model.
 * SetUp builds and loads the lists, and `settle` must let the database worker's answers arrive
 * before anything is compared. Model testers watch each list's model during the writes as well.
 */
#include "db/DatabaseWorker.h"
#include "model/AmountFormat.h"
#include "model/LabelFolding.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/EntryPanel.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/GuiFixture.h"
#include "support/LineText.h"
#include "support/StoreLines.h"
#include "ui/TransientMessage.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <random>

namespace {

// SetUp's table refers to lists by these numbers. Any number without a case of its own gives the
// sales list, so a new kind needs its case above `default`. The braces fill ArticleListParams by
// position and depend on the order of its fields.
ArticleListParams listParams(int kind) {
    const QStringList byLabel{QStringLiteral("libelle")};
    switch (kind) {
    case 0:
        return {false, QStringLiteral("Articles"), true, false, -1, byLabel};
    case 1:
        return {false, QStringLiteral("Stock Critique"), true, true, -1, byLabel};
    case 2:
        return {true, QStringLiteral("Ajouter un article"), false, false, EntryLine, std::nullopt};
    case 3:
        return {true, QStringLiteral("Ajouter un achat"), false, false, PurchaseLine, std::nullopt};
    default:
        return {true, QStringLiteral("Ajouter une vente"), false, false, SaleLine, std::nullopt};
    }
}
} // namespace

// Every list a shop can show, open at once on one owner of the shop's lines, some with searches
// typed; lines are written through the lists' own panels, rows and dialogs.
class ListsFollowWritesTest : public GuiFixture {
  protected:
    // The searches and the sort are kept beside the view because the expected answer is computed
    // from them, not read back from the widgets. They must stay what was typed into the view.
    // `host` owns the view.
    struct Shown {
        ArticleListView* view;
        QString label;
        QString day;
        ArticleTableModel::Column sortBy = ArticleTableModel::Actions; // Actions: the list's own order
        Qt::SortOrder order = Qt::AscendingOrder;
    };

    void SetUp() override {
        GuiFixture::SetUp();
        clock = std::make_unique<FakeClock>(*LocalDateTime::fromParts(2024, 5, 17, 9, 0, 0));
        host = std::make_unique<QWidget>();
        host->resize(1600, 900);
        lines = std::make_shared<StockLines>(QStringLiteral("shop"));
        using C = ArticleTableModel::Column;
        struct Open {
            int kind;
            const char* label;
            const char* day;
            C sortBy;
            Qt::SortOrder order;
        };
        // Each kind appears without searches, with one, and sorted. A date here must be part of a
        // day as `dayText` writes it: the expected rows are found by a plain substring test, so a
        // range with an arrow would match nothing there, although the lists' filter accepts
        // ranges.
        const Open shown[] = {
            {0, "", "", C::Actions, Qt::AscendingOrder},
            {1, "", "", C::Actions, Qt::AscendingOrder},
            {2, "", "", C::Actions, Qt::AscendingOrder},
            {3, "", "", C::Actions, Qt::AscendingOrder},
            {4, "", "", C::Actions, Qt::AscendingOrder},
            {0, "s", "", C::Actions, Qt::AscendingOrder},
            {1, "ri", "", C::Actions, Qt::AscendingOrder},
            {2, "RI", "", C::Actions, Qt::AscendingOrder},
            {4, "", "18/05/2024", C::Actions, Qt::AscendingOrder},
            {3, "e", "19/05/2024", C::Actions, Qt::AscendingOrder},
            // Sorted, with and without searches.
            {0, "", "", C::Label, Qt::DescendingOrder},
            {1, "", "", C::ToOrder, Qt::DescendingOrder},
            {2, "r", "", C::Label, Qt::AscendingOrder},
            {3, "", "", C::Price, Qt::AscendingOrder},
            {4, "", "17/05/2024", C::Quantity, Qt::DescendingOrder},
            {4, "", "", C::Date, Qt::AscendingOrder},
        };
        for (const Open& open : shown) {
            auto* view = new ArticleListView(listParams(open.kind), lines, host.get());
            view->findChild<QLineEdit*>(QStringLiteral("labelSearch"))
                ->setText(QString::fromUtf8(open.label));
            view->findChild<QLineEdit*>(QStringLiteral("dateSearch"))->setText(QString::fromUtf8(open.day));
            // `sort` takes a column's position, so `columnOf` turns the enum value into its place
            // in this view's model.
            if (open.sortBy != C::Actions)
                view->model()->sort(view->model()->columnOf(open.sortBy), open.order);
            views.push_back(
                {view, QString::fromUtf8(open.label), QString::fromUtf8(open.day), open.sortBy, open.order});
            // In Fatal mode a model that breaks the item model rules, for instance by announcing
            // rows wrongly, stops the program at that moment instead of at the next comparison.
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
        host->show();
        // Loading is asynchronous, and the test starts to write only when each list has its first
        // rows.
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(views.begin(), views.end(),
                               [](const Shown& s) { return !s.view->isLoading(); });
        }));
    }
    // The order matters. Pending answers are let in while the views still exist, and the testers
    // go before the models they watch. Deleting `host` then deletes the views, so the pointers in
    // `views` must not be used afterwards. The base fixture comes last.
    void TearDown() override {
        settle();
        testers.clear();
        host.reset();
        clock.reset();
        GuiFixture::TearDown();
    }

    // Once the worker has no answer pending, one more round of events delivers what those answers
    // left in the queue. A timeout leaves only this function, though the test is still marked as
    // failed.
    void settle() {
        ASSERT_TRUE(waitUntil([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
        QCoreApplication::processEvents();
    }
    // The count and amount under a list, from the same fresh rows.
    QString freshTotals(const Shown& shown) {
        // A sales list counts quantities as shown: one line stored as -3 at 2.5 adds 7.5. In the
        // other lists the stored sign stays, so there the same line takes 7.5 off the total.
        double total = 0.0;
        int count = 0;
        const bool sale = shown.view->params().typeCode == SaleLine;
        // The view's own fetch parameters choose the lines, and the two searches are applied here
        // on top.
        for (const Article& a : await(fetchLines(shown.view->fetchParams())).lines)
            if (foldLabel(a.libelle).contains(foldLabel(shown.label)) &&
                LocalDateTime::dayText(a.date.date()).contains(shown.day)) {
                total += static_cast<double>(shownQuantity(a.quantite, sale)) * a.prix;
                ++count;
            }
        return QStringLiteral("%1 %2 · Total %3")
            .arg(formatAmount(count), count > 1 ? QStringLiteral("lignes") : QStringLiteral("ligne"),
                 formatAmount(total));
    }
    // The rows of a list with its searches and sort, read afresh from the file and sorted here.
    QStringList fresh(const Shown& shown) {
        std::vector<Article> kept;
        for (Article& a : await(fetchLines(shown.view->fetchParams())).lines)
            if (foldLabel(a.libelle).contains(foldLabel(shown.label)) &&
                LocalDateTime::dayText(a.date.date()).contains(shown.day))
                kept.push_back(std::move(a));
        // Without a sort the fetch's own order is the expected one.
        if (shown.sortBy != ArticleTableModel::Actions) {
            // "Riz" and "riz" are equal keys under this collator, so their order rests on the
            // stable sort below.
            QCollator collator{QLocale(QLocale::French, QLocale::France)};
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            collator.setNumericMode(true);
            const bool sale = shown.view->params().typeCode == SaleLine;
            auto compare = [&](const Article& a, const Article& b) -> int {
                // Compares without subtracting, so large values cannot overflow. A price that is
                // not a number would come out equal to any other here, whereas ListSorter puts it
                // first, so the prices typed by the test must be real numbers.
                auto order = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
                switch (shown.sortBy) {
                case ArticleTableModel::Label:
                    return collator.compare(a.libelle.toLower(), b.libelle.toLower());
                case ArticleTableModel::Quantity:
                    return order(shownQuantity(a.quantite, sale), shownQuantity(b.quantite, sale));
                case ArticleTableModel::Price:
                    return order(a.prix, b.prix);
                case ArticleTableModel::Date:
                    return order(a.date.micros(), b.date.micros());
                // 2 in stock with a minimum of 5 gives 4, 5 with 5 gives 1, and 6 with 5 gives 0.
                // The test's small quantities need no cap at the end of the range.
                case ArticleTableModel::ToOrder:
                    // What brings the stock above the minimum.
                    return order(a.quantite > a.quantite_minimale ? 0 : a.quantite_minimale - a.quantite + 1,
                                 b.quantite > b.quantite_minimale ? 0 : b.quantite_minimale - b.quantite + 1);
                // A column without a case compares as equal and so keeps the list's order. Sorting
                // by another column in SetUp's table needs a case here first.
                default:
                    return 0;
                }
            };
            // Equal keys keep the list's order, in both directions.
            std::stable_sort(kept.begin(), kept.end(), [&](const Article& a, const Article& b) {
                const int c = compare(a, b);
                return shown.order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
        }
        QStringList rows;
        for (const Article& a : kept)
            rows << lineText(a);
        return rows;
    }
    // Goes through the model in the order shown, so a right line in the wrong place fails the
    // comparison too.
    static QStringList rows(const Shown& shown) {
        QStringList out;
        const ArticleTableModel* model = shown.view->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << lineText(model->lineAt(r));
        return out;
    }
    // Sets all four fields each time, so nothing typed in an earlier step or loaded by `editLine`
    // is left over.
    void fill(ArticleListView* view, const QString& label, int quantity, int minimum, const QString& price) {
        auto set = [&](const char* name, const QString& text) {
            view->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
        };
        set("labelFieldEdit", label);
        set("quantityFieldEdit", QString::number(quantity));
        set("minimumFieldEdit", QString::number(minimum));
        set("priceFieldEdit", price);
    }
    // The spies exist before the click, so a signal sent during the click itself is counted. A
    // refusal ends the wait as well as a save does: in either case the lists must equal what the
    // file holds.
    void pressSave(ArticleListView* view) {
        QSignalSpy saved(view->entryPanel(), &EntryPanel::saved);
        QSignalSpy refused(view->entryPanel(), &EntryPanel::saveRefused);
        click(view->findChild<QPushButton*>(QStringLiteral("saveButton")));
        ASSERT_TRUE(waitUntil([&] { return saved.count() > 0 || refused.count() > 0; }));
    }

    // The clock and the host are held by pointer so that TearDown can end them at a chosen point,
    // before the base fixture's own TearDown.
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<QWidget> host;
    std::shared_ptr<StockLines> lines;
    std::vector<Shown> views;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(ListsFollowWritesTest, AfterAnySequenceOfWritesEveryShownListEqualsAFreshFetch) {
    // A few labels that collide (letter case, accents, a trailing space), three days, all kinds.
    const QString labels[] = {"Riz", "riz", "Sel", "Sucre", "Œufs", "Riz "};
    // The fixed seed makes a build repeat the same steps, so the step number in a failure can be
    // reached again.
    std::mt19937 random(20261216);
    // Gives 0 to n - 1. `n` must not be 0, as it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Set by a deletion and cleared by an undo. Saves and changes leave it alone, so the message
    // may be several steps old when its button is pressed.
    bool undoOffered = false;
    for (int step = 0; step < 300; ++step) {
        // The time falls on 17, 18 or 19 May between 09:00 and 16:59 and can go back from one step
        // to the next. A new line is therefore not always the newest and may belong in the middle
        // of a list.
        clock->set(*LocalDateTime::fromParts(2024, 5, 17 + pick(3), 9 + pick(8), pick(60), 0));
        // A list with a panel: an inventory, purchase or sale list, with or without searches.
        std::vector<ArticleListView*> panels;
        // The six lists of kinds 0 and 1 have no panel, so they change only through writes made in
        // the others.
        for (const Shown& shown : views)
            if (shown.view->entryPanel())
                panels.push_back(shown.view);
        ArticleListView* view = panels[static_cast<size_t>(pick(static_cast<int>(panels.size())))];
        // Of 100 values, 50 save, 25 change, 18 delete and 7 undo. Those last 7 delete as well
        // while no undo is offered.
        const int kind = pick(100);
        std::string what;
        const int rowCount = view->model()->rowCount();
        // An empty list always gets a save, which also keeps `pick(rowCount)` below from being
        // called with 0.
        if (kind < 50 || rowCount == 0) {
            what = "save in " + view->params().formTitle.toStdString();
            fill(view, labels[pick(6)], 1 + pick(9), pick(12), QString::number(1 + pick(5)) + ",5");
            pressSave(view);
        } else if (kind < 75) {
            // A copy, not a reference: the row may move or go while the change is being written.
            const Article line = view->model()->lineAt(pick(rowCount));
            what = "change of " + std::to_string(*line.id);
            view->entryPanel()->editLine(line);
            // One change in three draws a label from the table, which may move the line in a
            // sorted list or in and out of a label search. The others keep the line's label.
            fill(view, pick(3) == 0 ? labels[pick(6)] : line.libelle, 1 + pick(9), pick(12),
                 QStringLiteral("2"));
            pressSave(view);
            view->entryPanel()->cancelEdit(); // a refused change leaves add mode for the next step
        } else if (kind < 93 || !undoOffered) {
            const Article line = view->model()->lineAt(pick(rowCount));
            what = "deletion of " + std::to_string(*line.id);
            view->confirmDelete(line);
            auto* dialog = view->findChild<QDialog*>(QStringLiteral("confirmDeleteDialog"));
            ASSERT_NE(dialog, nullptr);
            click(dialog->findChild<QPushButton*>(QStringLiteral("confirmDeleteButton")));
            // `findChild` also finds hidden widgets, so this waits until the dialog is really gone
            // from the view. A later deletion then cannot pick up the old one.
            ASSERT_TRUE(
                waitUntil([&] { return !view->findChild<QDialog*>(QStringLiteral("confirmDeleteDialog")); }));
            undoOffered = true;
        } else {
            // "Annuler" on the message of the last deletion puts the line back with its id.
            what = "undo";
            auto* message = TransientMessage::current(host.get());
            ASSERT_NE(message, nullptr);
            auto* undo = message->findChild<QPushButton*>(QStringLiteral("messageActionButton"));
            ASSERT_NE(undo, nullptr);
            click(undo);
            undoOffered = false;
        }
        settle();
        const std::string where = "step " + std::to_string(step) + " (" + what + ")";
        // The first list that differs ends the test, since later steps would only build on the
        // wrong state. The message names the step and the write that led to it.
        for (const Shown& shown : views)
            ASSERT_EQ(shown.view->findChild<QLabel*>("shownTotals")->text(), freshTotals(shown))
                << where << " in \"" << shown.view->params().formTitle.toStdString() << "\"";
        for (const Shown& shown : views)
            ASSERT_EQ(rows(shown), fresh(shown))
                << where << " in \"" << shown.view->params().formTitle.toStdString() << "\" searching \""
                << shown.label.toStdString() << "\" \"" << shown.day.toStdString() << "\"";
    }
}
