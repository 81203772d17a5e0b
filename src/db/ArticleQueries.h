#pragma once

#include "db/ArticleSchema.h"
#include "db/Connection.h"
#include "db/FetchParams.h"
#include "db/ReadInterruption.h"
#include "model/Article.h"

#include <QCoreApplication> // QT_TRANSLATE_NOOP
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The lines a query gave, and how many rows could not be read (left out, each alone).
// A line a transfer wrote (see TransferLines): the line's id, and the other shop's name (and id,
// where it is known: a mark read for a list needs only the name).
struct TransferMark {
    std::int64_t line = 0;
    QString otherShop;
    QString otherShopId;
};

struct FetchedLines {
    std::vector<Article> lines;
    // Plain lists of a shop's file (or a till's copy): the transfers' lines among the shop's (a
    // few; marks of lines no longer there may be among them). Lines read from a server for the
    // till's copy: those of them a transfer wrote, as their save key says.
    std::vector<TransferMark> transfers;
    // Aggregated lists only: for each row, the id its label is ordered by (rows carry no id).
    std::vector<std::int64_t> orderIds;
    std::size_t unreadable = 0;
    std::string firstProblem; // why the first unreadable row was left out
    // First rows of a per-label list whose sums are still being counted: labels only, their
    // figures not known yet.
    bool counting = false;
};

struct BuiltStatement {
    std::string sql;
    std::vector<SqlValue> values;
    bool fewRows = false;                       // one label or one line: no room is reserved ahead
    const char* rowsOf = ArticleSchema::kTable; // the table that has at least as many rows
};

// A change of a shop's lines made by another writer (another till, as its server announced it; another
// program, as the shop's file says): the shop, the line, and the labels whose sums moved; or a change
// too large or too vague to tell line by line, of one shop (or of every shop when `shopId` is empty):
// its lists are read again.
struct StoreChange {
    QString shopId;
    std::int64_t id = 0;
    std::vector<QString> labels;
    bool everything = false;
    // Only `labels` made known, no line changed (a till's first copy names the shop's labels before
    // its lines are in): nothing to read again.
    bool labelsOnly = false;

    bool concerns(const QString& shop) const { return shopId == shop || (everything && shopId.isEmpty()); }
};

// The statements, built piece by piece with every value bound.
BuiltStatement buildFetchStatement(const FetchParams& params);
// `schema`: the attached database the line goes to (a transfer's second file); the main one when empty.
BuiltStatement buildInsertStatement(const Article& article, const std::string& schema = {});
BuiltStatement buildUpdateStatement(const Article& article);
BuiltStatement buildDeleteStatement(std::int64_t id);

// How a long read reports its first rows and can be stopped.
struct ReadOptions {
    ReadInterruption* interruption = nullptr;
    // Once `firstRowCount` rows are read (or the rows end before), `firstRows` gets a copy of them
    // on the worker thread, so that a list can show its first screenful at once.
    std::size_t firstRowCount = 0;
    std::function<void(FetchedLines)> firstRows;
};

// The transfer marks of a shop's file (its opening makes their table). Worker thread.
std::vector<TransferMark> readTransferMarks(Connection& connection);
// Notes line `mark.line` of the file attached as `schema` as a transfer's (replacing a mark it had).
void writeTransferMark(Connection& connection, const TransferMark& mark, const std::string& schema = "main");

// Runs a query on the worker thread and reads every row it can (worker thread only). Throws
// ReadInterrupted when `options.interruption` stopped it.
FetchedLines readArticles(Connection& connection, const BuiltStatement& statement,
                          const ReadOptions& options = {});

// One write of a stock line; a deletion gives only the line's id.
struct LineWrite {
    enum Kind { Insert, Update, Delete } kind = Insert;
    Article line;
    // The save's own key, made where it was typed: an insert sent again with the same key (its
    // answer was lost on the way) stores nothing more (server shops).
    std::optional<QString> clientKey;
    // An insert that writes a deleted line again ("Rétablir"): noted so in the shop's history.
    bool restoresDeleted = false;
};

// A write that would give a label a second inventory line (see labelIdentity): nothing is written.
class LabelTakenError final : public std::runtime_error {
  public:
    static constexpr const char* kText = QT_TRANSLATE_NOOP("ArticleQueries", "Ce nom existe déjà");
    // `existing`: the label as the shop's inventory line spells it.
    explicit LabelTakenError(const QString& existing);
};

// Throws LabelTakenError when `write` gives an inventory line a label that another of the shop's
// inventory lines (`inventory`: each with its id) already carries, letter case, accents and white
// space aside. Run inside the write's transaction, on what the store holds: the rule holds whoever
// else writes.
void checkInventoryLabel(const LineWrite& write,
                         const std::vector<std::pair<std::int64_t, QString>>& inventory);

// What a write changed in one list: the rows of these ids (plain list) or of these labels
// (aggregated list) go, and `rows` come in where a fresh fetch would put them.
struct ListChange {
    std::vector<std::int64_t> ids;
    std::vector<QString> labels;
    FetchedLines rows;
};

struct WriteOutcome {
    std::int64_t changedRows = 0;
    std::optional<Article> written;  // the line as stored (insert, update)
    std::vector<ListChange> changes; // one per list given to writeLine, in that order
    // An insert whose save key was taken before and whose line was deleted since: nothing is
    // written (a deletion never comes back), and this is the id the line had.
    std::optional<std::int64_t> deletedSince;
};

// What a write of line `id` changed in each of `lists`: its rows read again with `readBack` (a
// list's statement for that line, or for each of `labels` in an aggregated list).
std::vector<ListChange> listChanges(const std::vector<FetchParams>& lists, std::int64_t id,
                                    const std::vector<QString>& labels,
                                    const std::function<FetchedLines(FetchParams)>& readBack);
// Before a change or a deletion: the label the line has in the store (none for an insert).
std::vector<QString> formerLabels(const LineWrite& write,
                                  const std::function<FetchedLines(FetchParams)>& readBack);
// After a write of line `id`: the line as stored (none for a deletion) and what the write changed
// in each of `lists`, read back with `readBack` (a list's statement for one label or one line).
// `labels`: the labels whose sums may have changed (the line's former label); the line's new label
// is added.
void readBackWrite(WriteOutcome& outcome, const LineWrite& write, std::int64_t id,
                   std::vector<QString>& labels, const std::vector<FetchParams>& lists,
                   const std::function<FetchedLines(FetchParams)>& readBack);

// The write and, in the same transaction, what it changed in each of `lists`, read back with
// the lists' own statements (worker thread only). Nothing is written when any part fails.
WriteOutcome writeLine(Connection& connection, const LineWrite& write, const std::vector<FetchParams>& lists);
// The same inside the caller's transaction (rolled back by the caller when it throws).
WriteOutcome writeLineInTransaction(Connection& connection, const LineWrite& write,
                                    const std::vector<FetchParams>& lists);
