#pragma once

#include "db/ArticleQueries.h"
#include "db/Connection.h"

#include <QString>

#include <optional>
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
};

// The journal a till keeps of one server shop, in a file of the application folder beside the shops'
// files, in the format of a shop's file (its lines table holds the shop's lines as last known); the
// writes not yet confirmed and those to review are two tables of their own. Database worker only;
// each function runs in the caller's transaction, if any.
namespace ShopJournal {
// The journal's file of `shopId` ("journaux/<shopId>.db" in the application folder).
QString filePath(const QString& shopId);
// Makes the journal's own tables when missing (the lines table is made when the file opens).
void ensure(Connection& connection);
// The journal of `shopId`, opened (and made) when it is not yet.
ConnectionPtr open(const QString& shopId);

// Adds `write` after the others; its key is the write's own (an insert's save key) or a new one.
JournaledWrite append(Connection& connection, const LineWrite& write, const std::optional<Article>& before);
// The writes not yet confirmed, in the order they were made.
std::vector<JournaledWrite> pending(Connection& connection);
std::int64_t pendingCount(Connection& connection);
// The server took the write (or held it already): it leaves the journal.
void confirm(Connection& connection, const QString& key);
// The server refused the write: it leaves the writes to send for those to review.
void setAside(Connection& connection, const WriteToReview& refused);
std::vector<WriteToReview> toReview(Connection& connection);
// The user dropped a refused write, or sent it again.
void forgetReviewed(Connection& connection, const QString& key);
} // namespace ShopJournal
