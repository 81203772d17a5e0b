#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_set>

// What a server shop's lines waiting for the server are, for the lists' marks.
struct WaitingLines {
    std::unordered_set<std::int64_t> ids; // the lines written (as the lists show them)
    QSet<QString> labels;                 // the labels those writes touch
};

// Where the sync of a till's copy of a server shop stands (ShopSync). The lists always read the copy
// and saves always go into it; this says how far the copy and the server are from each other.
struct SyncState {
    enum class Phase {
        // The copy was never read whole from the server and is being read: the lists show what it
        // holds so far (this till's own writes).
        FirstCopy,
        // The till's writes are being sent; the server answers.
        Sending,
        // Nothing waits; the copy takes what the server announced.
        CatchingUp,
        // Nothing waits and the copy holds every change the server announced.
        UpToDate,
        // The server cannot be reached: writes wait on the till, and the server is asked again
        // within five seconds.
        ServerAway,
    };
    Phase phase = Phase::FirstCopy;
    QString reason; // why the server could not be reached, when it could not
    std::int64_t waiting = 0;
    std::int64_t toReview = 0; // writes the server refused, for the user to keep or drop
    // The copy was read whole from the server at least once.
    bool copyComplete = false;
    // The till's account has more than a till's rights on the server (see ServerRights).
    bool ownerRights = false;
    // The account is the shop owner's own login account: it has those rights on purpose.
    bool ownersAccount = false;
    // Why the server keeps the shop's rows from this till's account (the shop not given to it).
    QString refusal;
    // Why the shop's new writes are refused: the shop was removed from the server (they go to
    // "À vérifier", never dropped).
    QString removal;
    // Why the copy could not take the server's changes, for a reason other than the server away
    // (a refusal of the server, the copy's file); empty once a read goes through again.
    QString copyFault;
    std::shared_ptr<const WaitingLines> lines = std::make_shared<WaitingLines>();

    bool away() const { return phase == Phase::ServerAway; }
    bool operator==(const SyncState&) const = default;
};
