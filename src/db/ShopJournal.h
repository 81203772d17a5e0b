#pragma once

#include "db/ArticleQueries.h"
#include "db/Connection.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

// A write a till could not send to the server yet, kept in its journal until the server confirms
// it: the write with the key its save carries, and the line as the till knew it before (a change or
// a deletion), so that sending it again later changes nothing when the server already took it, and
// a line another till changed meanwhile is noticed instead of overwritten.
struct JournaledWrite {
    std::int64_t order = 0; // its place in the journal: writes are sent in this order
    QString key;
    LineWrite write;
    std::optional<Article> before;
};

// A write the server refused when it was sent again, kept for the user to keep or drop: what the
// server holds now (none when the line is gone) and why.
struct WriteToReview {
    JournaledWrite journaled;
    std::optional<Article> onServer;
    QString reason;
    // A journal row that does not read (written by another program, or damaged): it cannot be sent,
    // only dropped; its line stays blank.
    bool unreadable = false;
};

// The journal a till keeps of one server shop, in a file of the application folder beside the shops'
// files, in the format of a shop's file (its lines table holds the shop's lines as last known); the
// writes not yet confirmed and those to review are two tables of their own. Database worker only;
// each function runs in the caller's transaction, if any.
namespace ShopJournal {
// A line saved while the server was away gets an id from here up (the server's ids stay far below):
// it shows in the lists at once, newest first, and the server gives it its own id once it takes it.
inline constexpr std::int64_t kOfflineIdBase = 4'000'000'000'000'000'000;
// How many keys of inserts the server took the journal remembers (a save sent again soon after).
inline constexpr std::int64_t kKeysKept = 1000;
inline bool isOfflineId(std::optional<std::int64_t> id) {
    return id && *id >= kOfflineIdBase;
}

// The journal's file of `shopId` ("journaux/<shopId>.db" in the application folder).
QString filePath(const QString& shopId);
// Makes the journal's own tables when missing (the lines table is made when the file opens).
void ensure(Connection& connection);
// The journal at `path`, opened (and made) when it is not yet.
ConnectionPtr open(const QString& path);

// Adds `write` after the others; its key is the write's own (an insert's save key) or a new one.
JournaledWrite append(Connection& connection, const LineWrite& write, const std::optional<Article>& before);
// An insert made in the journal attached to `connection` as `schema` ("main" for its own connection),
// in the caller's transaction: journaled with its save key and put in the copy with an offline id
// (as a write made while the server is away). Gives the line as the copy holds it.
Article journalInsert(Connection& connection, const std::string& schema, const LineWrite& insert);
// The writes not yet confirmed, in the order they were made. A row that does not read is set aside
// among those to review with the reason (and logged): it never holds back the others.
std::vector<JournaledWrite> pending(Connection& connection);
std::int64_t pendingCount(Connection& connection);
// The server took the write (or held it already): it leaves the journal.
void confirm(Connection& connection, const QString& key);
// The server refused the write: it leaves the writes to send for those to review (a refused line
// saved on this till leaves the copy).
void setAside(Connection& connection, const WriteToReview& refused);
std::vector<WriteToReview> toReview(Connection& connection);
// The user dropped a refused write, or sent it again.
void forgetReviewed(Connection& connection, const QString& key);

// The server's id of each line saved while it was away, once it took the line.
std::map<std::int64_t, std::int64_t> serverIds(Connection& connection);
// The server took the line saved offline as `offlineId` and gave it `serverId`: recorded, and the
// copy's line takes that id.
void recordServerId(Connection& connection, std::int64_t offlineId, std::int64_t serverId);
// The lines the waiting writes touch, by every id the copy or the server may name them: the copy
// keeps this till's version of them until the server answered those writes.
std::set<std::int64_t> heldBack(Connection& connection);
// The labels the copy's lines `ids` have (those it holds).
std::map<std::int64_t, QString> copiedLabels(Connection& connection, const std::vector<std::int64_t>& ids);
// The server's id of the line saved offline as `offlineId`, once the server took it.
std::optional<std::int64_t> serverIdOf(Connection& connection, std::int64_t offlineId);

// The copy of the shop's lines (the lines table): whether it was ever filled from the server.
bool copyFilled(Connection& connection);
// The lines table holds the whole shop as the server last gave it (in the caller's transaction).
void markCopyFilled(Connection& connection);
// The copy becomes `lines` (the whole shop as the server holds it), but for the lines the waiting
// writes touch (heldBack), kept as this till made them. Gives whether it was replaced. Own transaction.
// `point`: where the server's changes are to be read from next (ServerChanges), none when unknown.
// `transfers`: the marks of those of `lines` a transfer wrote (the copy's table "transferts").
bool replaceCopy(Connection& connection, const std::vector<Article>& lines,
                 std::optional<std::int64_t> point = std::nullopt,
                 const std::vector<TransferMark>& transfers = {});
// The labels of the shop the server named before the copy was first read whole (the table
// "libelles_serveur"): a till whose first copy is on its way knows every label of the shop already,
// offline too. Replaced whole, in its own transaction, unless the copy was filled meanwhile; the
// copy's first filling empties it (its lines carry every label from then on). Gives whether they
// were kept.
bool keepServerLabels(Connection& connection, const std::vector<QString>& labels);
std::vector<QString> serverLabels(Connection& connection);
// Every label of the copy's lines and those the server named, once each.
std::vector<QString> labels(Connection& connection);
// A whole read of the shop from the server, a piece at a time, beside the copy the lists read (the
// table "copie_lue" of the journal's file): begun (what an interrupted read left goes), each piece
// put in in its own short transaction, then the copy replaced by the `count` lines read, as
// replaceCopy does, in one transaction that copies them within the file. Throws when fewer or more
// were put in.
void beginStagedCopy(Connection& connection);
void stageCopyPiece(Connection& connection, const std::vector<Article>& lines);
bool replaceCopyWithStaged(Connection& connection, std::size_t count, std::optional<std::int64_t> point,
                           const std::vector<TransferMark>& transfers = {});
// Where the copy's next read of the server's changes starts (ServerChanges), none before the copy
// was read whole with one.
std::optional<std::int64_t> serverPoint(Connection& connection);
// What the server changed since the copy's point (the deletions first, then the lines as the
// server holds them; not the lines held back), and the next point, when the copy was filled. Gives
// whether it was taken. Own transaction.
bool takeServerChanges(Connection& connection, const std::vector<std::int64_t>& deleted,
                       const std::vector<Article>& lines, std::int64_t point,
                       const std::vector<TransferMark>& transfers = {});
// Lines `ids` of the copy become `lines` (those of them the server still holds), but for the lines
// held back. Own transaction.
bool followServerLines(Connection& connection, const std::vector<std::int64_t>& ids,
                       const std::vector<Article>& lines, const std::vector<TransferMark>& transfers = {});
// A write made while the server is away: journaled and made in the copy in one transaction, with
// what it changed in `lists` (read from the copy). The rules of the form hold on the copy; a change
// or deletion of a line the copy does not hold changes nothing and is not journaled. A line saved
// offline is found by its offline id or by the server's, whichever the copy holds. An insert whose
// save key is waiting or was taken (cles_envoyees) is that save again: it gives the line it made,
// or, that line deleted since, nothing (WriteOutcome::deletedSince) — a deletion never comes back.
WriteOutcome writeOffline(Connection& connection, const LineWrite& write,
                          const std::vector<FetchParams>& lists);
// What waits: the lines written (as in the copy) and the labels they touch, by every waiting write.
struct Waiting {
    std::int64_t count = 0;
    std::int64_t toReview = 0;
    std::vector<std::int64_t> ids;
    std::vector<QString> labels;
};
Waiting waiting(Connection& connection);
} // namespace ShopJournal
