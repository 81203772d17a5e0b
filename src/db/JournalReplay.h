#pragma once

#include "db/ServerConnection.h"
#include "db/ShopJournal.h"

#include <map>
#include <optional>

// What the server answered to a journaled write: nothing refused (it took it, now or before), or
// the write to review; for an insert taken, the id the server gave the line.
struct JournalAnswer {
    std::optional<WriteToReview> refused;
    std::optional<std::int64_t> storedId;
    // An insert the server took before whose line was deleted since (storedId, the id it had):
    // nothing was written, the till's copy drops the line when it takes the server's deletion.
    bool deletedSince = false;
};

// Sends one journaled write to the server shop `shopId`, in its own transaction (server worker).
// Nothing comes back when the server took it, now or on an earlier try whose answer was lost (its key
// or its line tells): the write leaves the journal. An insert taken before whose line was deleted
// since is not written again (deletedSince). The write to review comes back when the server
// refuses it (an inventory label another till took meanwhile, a line another till changed or
// deleted, any other refusal). A lost link throws ServerError, and the write stays in the journal to
// be sent again. A till's write refused because its account is no longer given the shop throws
// ShopWithheldError: it stays in the journal too, sent once the shop is given again.
//
// A line saved while the server was away goes by the id the server gave it (`serverIds`, from its
// insert's answer); an insert of one goes without its id. A write to a line whose insert the server
// refused is refused too.
JournalAnswer sendJournaledWrite(ServerConnection& connection, const QString& shopId,
                                 const JournaledWrite& journaled,
                                 const std::map<std::int64_t, std::int64_t>& serverIds = {});
