#pragma once

#include "model/Article.h"
#include "model/LocalDateTime.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class Connection;

// The trace of every change and deletion of a shop file's lines, whoever makes it: the line as it
// was before, when, and by whom. Kept in the file's table "historique" by triggers of the file
// (built-in SQL only, so that another program's writes, the sqlite3 shell's included, are traced
// too, as "autre programme"); this program then names its own till and account on the rows its
// writes made, in the write's transaction. The lines' table and its three kinds stay as they are.
//
// Each row is chained to the one before by a hash of its contents and of the previous row's hash
// ("empreinte"), set by this program (on its own rows at once, on another program's the next time
// it writes or opens the file): a row another program changed or removed afterwards breaks the
// chain from that row on. Database worker only.
namespace ShopHistory {
inline constexpr const char* kTable = "historique";
// What a row says the write was.
inline constexpr const char* kChanged = "modification";
inline constexpr const char* kDeleted = "suppression";
inline constexpr const char* kRestored = "rétablissement"; // a deleted line written again
// Who wrote a row the triggers made, until this program names its till.
inline constexpr const char* kOtherProgram = "autre programme";

// Who this program writes as: the till's name ("Nom de ce poste") and the system account.
struct Writer {
    QString till;
    QString account;
};
// Any thread. By default the computer's name and the account the program runs under.
void setWriter(const Writer& writer);
Writer writer();
Writer defaultWriter();

// How many months of rows a shop file keeps (24 unless said): older rows are summed up in the
// table "historique_resume" (how many changes, deletions and lines given back, and till when),
// which also keeps the hash of the last row summed up, so that the chain is still checked from
// there. Any thread.
inline constexpr int kDefaultKeptMonths = 24;
void setKeptMonths(int months);
int keptMonths();

// Makes the table and its triggers when missing or not ours, seals the rows another program wrote
// since and sums up the rows older than the months kept, while the chain up to them holds (in the
// caller's transaction, the open's). Marks the connection as traced.
void ensure(Connection& connection);
// The triggers go (a till's copy of a server shop: the sync rewrites it whole); the table stays.
void stopTracing(Connection& connection);

// Around one write of this program on a traced connection, in its transaction: the last row
// before it, then the rows its statement made named as this till's and sealed.
std::int64_t lastRow(Connection& connection);
void nameAndSeal(Connection& connection, std::int64_t after);
// A deleted line written again as `line` (the new line's id): noted, named and sealed.
void noteRestored(Connection& connection, const Article& line);

struct Entry {
    std::int64_t row = 0;  // the history row's own id
    std::int64_t line = 0; // the line's id
    QString kind;          // kChanged, kDeleted or kRestored
    Article before;        // the line as it was (as it was written again, for kRestored)
    QString moment;        // "2024-05-17T14:03:22.123", local time
    QString till;
    QString account;
    // kChanged: the line as it is now, none when it is gone since.
    std::optional<Article> now;
};

struct Query {
    std::optional<std::int64_t> line; // one line's versions
    std::optional<QDate> from, to;    // the days of the changes, both included
    std::optional<QString> till;
};

// Whether the chain holds, and where it stops holding.
struct Integrity {
    bool whole = true;
    std::optional<std::int64_t> brokenFrom; // the first row that does not follow
    QString brokenMoment;                   // its moment, as stored (empty when it was removed)
    // A line the server saw deleted whose deletion is no longer in the history (its trace removed).
    std::optional<std::int64_t> deletionRemovedOf;
};

// The rows summed up: how many of each kind, up to which moment.
struct Summary {
    std::int64_t changes = 0, deletions = 0, restorations = 0;
    QString until; // the last row summed up's moment; empty when none was
};

// The most rows a read gives (another program changing a million lines at once leaves a million):
// the newest, the period or the till narrowing the rest.
inline constexpr std::size_t kMostEntries = 10'000;

struct Read {
    bool traced = false; // the file keeps a history (a till's copy of a server shop does not)
    Summary summary;
    std::vector<Entry> entries; // newest first, at most kMostEntries
    bool more = false;          // the query asks for more rows than those
    std::vector<QString> tills; // every till named in the history, for the filter
    Integrity integrity;
};
Read read(Connection& connection, const Query& query);
Integrity check(Connection& connection);
} // namespace ShopHistory
