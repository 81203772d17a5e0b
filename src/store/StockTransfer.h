#pragma once

#include "db/TransferLines.h"
#include "model/Boutique.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A transfer made: its two lines as written, and the server shops whose line waits in this till's
// journal to be sent (sent at once in the background, and again until the server takes it).
struct TransferOutcome {
    TransferLines lines;
    std::vector<Boutique> waiting;
};

// Moves `quantity` of `label` from shop `giving` to shop `receiving` at `when` (see TransferLines),
// both lines or neither, whatever the shops are kept in:
// - two shop files: one transaction over both files;
// - two shops of one server: one transaction of that server (refused with ServerAwayError when it
//   cannot be reached);
// - otherwise (a file and a server shop, or shops of two servers): the line of each server shop
//   goes into this till's journal of that shop, in one transaction with the other side's, and is
//   sent from there with its save key: a cut in the middle, a program killed or a link lost, ends
//   with both lines or none, and a line sent again is stored once.
// `key`: the transfer's own, made when the user asked for it and kept while the same transfer is
// asked again (after a failure): a transfer whose answer was lost is stored once.
// `whenSent`: told of each waiting shop (its id) once the server took its line from a journal sent
// in the background (the shop not open on this till).
// Throws, with the reason, when the transfer is refused or cannot be written.
QCoro::Task<TransferOutcome> transferStock(Boutique giving, Boutique receiving, QString label,
                                           std::int64_t quantity, LocalDateTime when, QString key,
                                           std::function<void(const QString& shopId)> whenSent = {});
