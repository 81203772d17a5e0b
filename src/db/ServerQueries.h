#pragma once

#include "db/ArticleQueries.h"
#include "db/ServerChanges.h"
#include "db/ServerConnection.h"

// The lists and writes of a server shop: the same rows, sums, critical rule and order as a shop's
// file gives (see ArticleQueries), from the one table that holds every shop's lines. Server
// worker thread only.

// Creates the tables on an empty database and upgrades an older one; refuses a newer one. On a
// database an administrator prepared for tills (ServerRights), an account with a till's rights
// changes nothing: it checks the version, and refuses an older one (the administrator upgrades it).
// Says on `connection` whether its account has the owner's rights.
void prepareServerDatabase(ServerConnection& connection);
// The administrator's step (`boutiquier --preparer-serveur`): the tables made or upgraded, then
// given to the owner role, with the tills' rights (see ServerRights).
void prepareServerForTills(ServerConnection& connection);

// What two inventory lines of a shop may not share (labelIdentity), kept with each inventory line
// the program writes; none for the other kinds.
SqlValue serverLabelIdentity(const Article& line);

// A list's statement for shop `params.shopId`, every value bound. Lists group by label only.
BuiltStatement buildServerFetchStatement(const FetchParams& params);
// Every row of a statement. With `options` (a list's read, outside any transaction), the rows come
// through a cursor in one snapshot: the first screenful handed over as soon as it is in, and the
// read cancelled on the server when its interruption is called (then ReadInterrupted).
FetchedLines readServerLines(ServerConnection& connection, const BuiltStatement& statement,
                             const ReadOptions& options = {});

// A whole per-label list (`params` without a label, a kind or an id: "Articles" or the critical
// page) of every shop of `shopIds`, read in one statement: for each shop, in the order of
// `shopIds`, the rows buildServerFetchStatement gives for it alone (none for a shop this account
// does not see).
std::vector<FetchedLines> readServerShopsList(ServerConnection& connection, const FetchParams& params,
                                              const std::vector<QString>& shopIds);

// At most `count` lines of a shop past id `afterId`, in id order: a whole shop read a piece at a
// time, each piece a short job of the server worker. The lines read for a till's copy (this, the
// two below) come with the marks of those a transfer wrote.
FetchedLines readServerLinesAfter(ServerConnection& connection, const QString& shopId, std::int64_t afterId,
                                  std::int64_t count);

// The lines `ids` of a shop that the server holds, in id order.
FetchedLines readServerLinesWithIds(ServerConnection& connection, const QString& shopId,
                                    const std::vector<std::int64_t>& ids);

// What changed in shop `shopId` since `point` (ServerChanges), read in one snapshot. A line deleted
// and written again since then is among both: the deletions are to be taken first.
ServerChanges::Changes readServerChangesSince(ServerConnection& connection, const QString& shopId,
                                              std::int64_t point);

// The write and, in the same transaction, what it changed in each of `lists`; the server announces
// it on ServerSchema::kChannel once committed. An insert whose client key is already stored writes
// nothing and gives the stored line; one whose line was deleted since writes nothing either, and
// says so with the id the line had (WriteOutcome::deletedSince): a deletion never comes back.
//
// With `expected` (the line as the writer last knew it), a change or a deletion is made only when
// the server still holds that line: when it holds the written line already, or the line to delete
// is gone, nothing is written (the write was taken before); when it holds another, or the line to
// change is gone, LineChangedError.
WriteOutcome writeServerLine(ServerConnection& connection, const QString& shopId, const LineWrite& write,
                             const std::vector<FetchParams>& lists,
                             const std::optional<Article>& expected = std::nullopt);
// The same inside the caller's transaction.
WriteOutcome writeServerLineInTransaction(ServerConnection& connection, const QString& shopId,
                                          const LineWrite& write, const std::vector<FetchParams>& lists,
                                          const std::optional<Article>& expected = std::nullopt);

// The shop's inventory line of `label` (letter case, accents and white space aside), if it has one.
std::optional<Article> serverInventoryLine(ServerConnection& connection, const QString& shopId,
                                           const QString& label);

// A change or deletion refused because another writer changed or deleted the line meanwhile.
class LineChangedError final : public std::runtime_error {
  public:
    static constexpr const char* kChanged =
        QT_TRANSLATE_NOOP("ServerQueries", "La ligne a été modifiée sur un autre poste entre-temps.");
    static constexpr const char* kDeleted =
        QT_TRANSLATE_NOOP("ServerQueries", "La ligne a été supprimée sur un autre poste entre-temps.");
    explicit LineChangedError(std::optional<Article> held);
    // What the server holds now; none when the line is gone.
    const std::optional<Article>& held() const { return m_held; }

  private:
    std::optional<Article> m_held;
};

// Nothing when the text is not an announcement of this program's tables.
std::optional<StoreChange> changeFromPayload(const QString& payload);

// What an announced write changed in each of `lists`, read in one snapshot.
std::vector<ListChange> readServerChange(ServerConnection& connection, const StoreChange& change,
                                         const std::vector<FetchParams>& lists);
