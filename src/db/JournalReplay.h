#pragma once

#include "db/ServerConnection.h"
#include "db/ShopJournal.h"

#include <optional>

// Sends one journaled write to the server shop `shopId`, in its own transaction (server worker).
// Nothing comes back when the server took it, now or on an earlier try whose answer was lost (its key
// or its line tells): the write leaves the journal. The write to review comes back when the server
// refuses it (an inventory label another till took meanwhile, a line another till changed or
// deleted, any other refusal). A lost link throws ServerError, and the write stays in the journal to
// be sent again.
std::optional<WriteToReview> sendJournaledWrite(ServerConnection& connection, const QString& shopId,
                                                const JournaledWrite& journaled);
