// The rules behind an article list, each alone: a row's status, the searches, the sort and what a
// cell says on the screen and in a CSV file.
#include "screens/stock/LineStatus.h"
#include "screens/stock/ListFilter.h"
#include "screens/stock/ListSorter.h"
#include "screens/stock/StockColumn.h"
#include "support/ShopLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// An inventory line, whose quantity and minimum alone matter to the status cases.
Article row(const QString& label, std::int64_t quantity, std::int64_t minimum, double price = 1.0) {
    return stockLine(label, quantity, price, EntryLine, minimum);
}

// A sale at 09:00 on a day of May 2024. Ids run against the dates: day 20 gets id 80 and day 17
// gets id 83. `day` must exist in May, since the result of `fromParts` is dereferenced unchecked.
Article dated(const QString& label, std::int64_t quantity, int day, double price = 1.0) {
    Article line =
        stockLine(label, quantity, price, SaleLine, 0, *LocalDateTime::fromParts(2024, 5, day, 9, 0, 0, 0));
    line.id = 100 - day;
    return line;
}

// A loaded list of `newestFirst`, as a read gives it.
std::shared_ptr<StockList> listOf(std::vector<Article> newestFirst) {
    // Nothing here sorts the lines: the caller passes them newest first, and the row numbers the
    // tests expect count in that order, from 0.
    auto list = std::make_shared<StockList>(plain(SaleLine));
    list->beginLoading(nullptr);
    FetchedLines fetched;
    fetched.lines = std::move(newestFirst);
    list->finishLoading(LoadedRows::fromFetched(std::move(fetched)));
    return list;
}

// `order` holds row numbers of `list`, not ids.
QStringList labelsInOrder(const StockList& list, const std::vector<int>& order) {
    QStringList labels;
    for (int at : order)
        labels << list.at(at).libelle;
    return labels;
}
} // namespace

TEST(LineStatusTest, ATableOfRows) {
    struct Case {
        Article row;
        LineStatus::Rank rank;
        const char* text;
        std::int64_t toOrder;
    };
    // A critical row orders minimum - quantity + 1: 2 in stock with a minimum of 5 gives 4, and -4
    // gives 10. With 0 in stock and a minimum of kMax that sum would pass the 64-bit range, so
    // kMax itself is expected. A quantity of kMax ranks as out of range, not as favourable.
    const Case cases[] = {
        // What to order brings the stock above the minimum: at the minimum it is still critical.
        {row("Égal", 5, 5), LineStatus::Critical, "😡 Critique", 1},
        {row("Sucre", 9, 10), LineStatus::Critical, "😡 Critique", 2},
        {row("Sous", 2, 5), LineStatus::Critical, "😡 Critique", 4},
        {row("Négatif", -4, 5), LineStatus::Critical, "😡 Critique", 10},
        {row("Rien, minimum au bord", 0, kMax), LineStatus::Critical, "😡 Critique", kMax},
        {row("Au-dessus", 6, 5), LineStatus::Favourable, "😄 Favorable", 0},
        {row("Très négatif", -kMax, kMax), LineStatus::Critical, "😡 Critique", kMax}, // never past the range
        {row("Trop", kMax, 0), LineStatus::OutOfRange, "⚠️ Hors limites", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.libelle.toStdString());
        EXPECT_EQ(LineStatus::rank(c.row), c.rank);
        EXPECT_EQ(LineStatus::text(c.row), QString::fromUtf8(c.text));
        EXPECT_EQ(LineStatus::toOrder(c.row), c.toOrder);
    }
}

TEST(ListFilterTest, LabelsAndDaysAsTypedRangesAndPartsOfDates) {
    const auto list = listOf({dated("Riz long", 1, 20), dated("RIZ", 1, 18), dated("Sel", 1, 17)});
    struct Case {
        const char* label;
        const char* date;
        std::vector<int> shown; // list rows, in the list's order (newest first)
    };
    // Row 0 is 20 May, row 1 is 18 May and row 2 is 17 May. A range takes in both its ends, so 17
    // to 18 May shows rows 1 and 2. A row must pass both searches: with "riz", the range from 17
    // to 20 May leaves out "Sel", though its day fits.
    const Case cases[] = {
        {"", "", {0, 1, 2}},
        {"riz", "", {0, 1}},
        {"", "18/05/2024", {1}},
        {"", "17/05/2024 → 18/05/2024", {1, 2}},
        {"riz", "17/05/2024 → 20/05/2024", {0, 1}},
        {"", "2024-05-18", {1}}, // a day typed the ISO way
        {"", "2024-05-17 → 2024-05-18", {1, 2}},
        {"", "20/05", {0}},
        {"sucre", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " / " + c.date);
        ListFilter filter;
        filter.set(QString::fromUtf8(c.label), QString::fromUtf8(c.date));
        // `rowMatchesTested` is asked only after `testLabels` has gone over this same list with
        // the searches just set. `rowMatches` takes the list and a row directly, and both ways
        // must pick the same rows.
        filter.testLabels(*list);
        std::vector<int> tested, direct;
        for (int r = 0; r < list->rowCount(); ++r) {
            if (filter.rowMatchesTested(*list, r))
                tested.push_back(r);
            if (filter.rowMatches(*list, r))
                direct.push_back(r);
        }
        EXPECT_EQ(tested, c.shown);
        EXPECT_EQ(direct, c.shown);
    }
}

TEST(ListSorterTest, EqualKeysKeepTheListsOrderAndLabelsSortAsAFrenchReaderExpects) {
    const auto list = listOf({dated("article 10", 5, 20, 2.0), dated("Éclair", 3, 19, NAN),
                              dated("article 9", 5, 18, 1.0), dated("eau", 3, 17, 2.0)});
    auto sorted = [&](StockColumn column, bool descending) {
        // The sorter is given its rows one at a time in list order, and `order` returns their row
        // numbers sorted.
        ListSorter sorter(*list, column, SaleLine, descending);
        for (int r = 0; r < list->rowCount(); ++r)
            sorter.add(*list, r);
        return labelsInOrder(*list, sorter.order());
    };
    // Digits compare as numbers, so 9 comes before 10, and É sorts as an E, so "eau" precedes
    // "Éclair" by its second letter.
    EXPECT_EQ(sorted(StockColumn::Label, false), QStringList({"article 9", "article 10", "eau", "Éclair"}));
    EXPECT_EQ(sorted(StockColumn::Label, true), QStringList({"Éclair", "eau", "article 10", "article 9"}));
    // A sale's quantity sorts as shown (sold, positive); equal ones stay newest first both ways.
    EXPECT_EQ(sorted(StockColumn::Quantity, false),
              QStringList({"article 10", "article 9", "Éclair", "eau"}));
    // These lines store 5 and 3, which a sale shows as -5 and -3, so the 5s come first going up
    // and last going down. Descending is not the ascending order read backwards: "article 10"
    // stays ahead of "article 9" in both.
    EXPECT_EQ(sorted(StockColumn::Quantity, true), QStringList({"Éclair", "eau", "article 10", "article 9"}));
    // A price that is not a number comes first.
    EXPECT_EQ(sorted(StockColumn::Price, false), QStringList({"Éclair", "article 9", "article 10", "eau"}));
    // The order made at once and the comparison the model keeps a sorted list with agree.
    for (const StockColumn column : {StockColumn::Label, StockColumn::Quantity, StockColumn::Date}) {
        ListSorter sorter(*list, column, SaleLine, false);
        for (int r = 0; r < list->rowCount(); ++r)
            sorter.add(*list, r);
        const std::vector<int> order = sorter.order();
        // Each neighbouring pair must compare as less or equal. 0 is allowed because equal keys
        // are told apart by their place in the list, not by `compare`.
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(ListSorter::compare(*list, order[i - 1], order[i], column, SaleLine), 0);
    }
}

TEST(StockColumnsTest, ACellSaysTheSameOnTheScreenAndInAFileEachInItsOwnWriting) {
    // A sale is stored as a negative quantity and shown as a positive one: -3 at 2.125 reads "3"
    // and amounts to 6,375.
    Article sale = dated("Thé \"vert\"", -3, 17, 2.125);
    Article sum = row("Riz", kMax, 0, INFINITY);
    struct Case {
        Article line;
        StockColumn column;
        std::int64_t typeCode;
        const char* shown;
        const char* csv;
    };
    // For kMax the screen gives a rounded bound while the file keeps all the digits. In the file,
    // a label holding quotes is wrapped in quotes and its own are doubled.
    const Case cases[] = {
        {sale, StockColumn::Quantity, SaleLine, "3", "3"},
        {sale, StockColumn::Label, SaleLine, "Thé \"vert\"", "\"Thé \"\"vert\"\"\""},
        {sale, StockColumn::Amount, SaleLine, "6,375", "6,375"},
        {sale, StockColumn::Date, SaleLine, "17/05/2024", nullptr},
        {sale, StockColumn::Actions, SaleLine, "", ""},
        {sum, StockColumn::Quantity, -1, "> 9,2 × 10¹⁸", "9223372036854775807"},
        {sum, StockColumn::Price, -1, "⚠️ Hors limites", "⚠️ Hors limites"},
        {sum, StockColumn::Status, -1, "⚠️ Hors limites", "⚠️ Hors limites"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StockColumns::title(c.column).toStdString());
        EXPECT_EQ(StockColumns::shownText(c.line, c.column, c.typeCode), QString::fromUtf8(c.shown));
        // A null `csv` means that the file's writing is not checked for this case, as for the
        // date.
        if (c.csv) {
            EXPECT_EQ(StockColumns::csvCell(c.line, c.column, c.typeCode), QString::fromUtf8(c.csv));
        }
    }
}
