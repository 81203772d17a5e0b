#pragma once

#include "db/ArticleQueries.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class ServerConnection;

// What changed in a server shop since a till last read it, so that a till's copy is brought up to
// date by the changes alone, never by reading the whole shop again.
//
// The server notes with every line the transaction that last wrote it (the column "ecriture", a
// transaction id of txid_current()), and keeps each deleted line's id with the transaction that
// deleted it (the table "boutiquier_retraits"; a TRUNCATE notes one row with neither shop nor id:
// every shop). A till keeps a point: the oldest transaction still running when it last read. The
// lines and deletions of transactions from that point on are what it has still to take; a
// transaction running when the point was taken is at or past it, so a write committed after a read
// is never missed, and one taken twice changes nothing. A deleted line's save key is kept there too
// (the column "cle", with its index): an insert the server took is never written again once its
// line is deleted.
//
// Like the label sums, tills of the former version live with these (the server notes their writes
// too), so the schema's version does not change: every till makes sure they are there when it
// connects.
namespace ServerChanges {
// Inside the schema's transaction, under its lock: makes the column, the table, their indexes, the
// function and the triggers when one is missing, disabled or not ours. Returns whether it made any.
bool ensure(ServerConnection& connection);

// The point a read made now starts from: taken before a whole shop is read a piece at a time, every
// write committed after it is at or past it.
std::int64_t currentPoint(ServerConnection& connection);

struct Changes {
    // The server cannot say what changed since the point (its lines were emptied, or it was made
    // again and counts its transactions lower): the whole shop is to be read again.
    bool everything = false;
    std::vector<std::int64_t> deleted;
    std::vector<Article> lines;          // written since the point, as the server holds them now, in id order
    std::vector<TransferMark> transfers; // those of `lines` a transfer wrote
    std::int64_t point = 0;              // the point of the next read
};

// In the caller's transaction (one snapshot, REPEATABLE READ): the point of the next read, whether
// the whole shop is to be read again, else the lines of shop `shopId` deleted since `point` (the
// lines written since are read by readServerChangesSince, beside).
Changes readDeletionsSince(ServerConnection& connection, const QString& shopId, std::int64_t point);
} // namespace ServerChanges
