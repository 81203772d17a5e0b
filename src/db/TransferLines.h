#pragma once

#include "db/ArticleQueries.h"
#include "db/TransferKey.h"
#include "model/LocalDateTime.h"

#include <QString>

#include <cstdint>
#include <vector>

class ServerConnection;

// A quantity of a label moved from one shop to another. A shop's file keeps its one table and its
// three kinds of line (other programs read these files), so a transfer is two lines of the kinds
// there are: a sale of the quantity at price 0 in the giving shop and a purchase of it at price 0
// in the receiving one, of the same label at the same moment. The stock moves; no money does:
// neither shop's sales nor purchases gain an amount, and a label's stock keeps the price its
// shop gives it. Each line carries a save key made from the transfer's own and naming the other
// shop (transferLineKey), so that a transfer sent again to a server is stored once, and so that
// every till reading the line from the server knows it for a transfer's.
struct TransferLines {
    LineWrite sale;     // in the giving shop
    LineWrite purchase; // in the receiving shop
};

TransferLines makeTransferLines(const QString& label, std::int64_t quantity, const LocalDateTime& when,
                                const QString& key, const TransferShop& giving,
                                const TransferShop& receiving);

// How a shop among `labels` writes `label`: the same text, else the one that is the same article
// (see labelIdentity), else `label` as it is.
QString spellingAmong(const QString& label, const std::vector<QString>& labels);

// One side of a transfer kept in a SQLite file of this till: a shop's own file, or this till's
// journal of a server shop (the line waits there for the server, sent with its save key).
struct TransferFile {
    QString path;
    bool journal = false;
    // The shop itself: each side's line is noted in its file as a transfer with the other shop.
    QString shopId;
    QString shopName;
};

// Both lines in one transaction over the two files (the second attached to a connection of the
// first's own): both are written or neither, a program killed during the commit included
// (SQLite's commit over several files, in the rollback journal mode every file is put in). Each
// line takes the spelling its shop gives the label, and each file (a shop's, or the till's copy in
// a journal) notes its line as a transfer with the other shop (the table "transferts"). Gives the
// lines as written. Database worker.
TransferLines writeTransferInFiles(const TransferFile& giving, const TransferFile& receiving,
                                   TransferLines lines);

// Both lines in one transaction of a server that keeps both shops. Sent again after a broken link,
// nothing is stored twice. Server worker.
TransferLines writeTransferOnServer(ServerConnection& connection, const QString& givingShop,
                                    const QString& receivingShop, TransferLines lines);
