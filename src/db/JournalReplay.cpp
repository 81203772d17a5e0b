#include "db/JournalReplay.h"

#include "db/ServerQueries.h"
#include "db/ServerRights.h"

#include <QCoreApplication>

namespace {
// The id a line has on the server: its own, or the one the server gave a line saved offline.
std::optional<std::int64_t> idOnServer(std::optional<std::int64_t> id,
                                       const std::map<std::int64_t, std::int64_t>& serverIds) {
    if (!ShopJournal::isOfflineId(id))
        return id;
    const auto found = serverIds.find(*id);
    return found == serverIds.end() ? std::nullopt : std::optional(found->second);
}

// A till's write refused, or a line not found, because the shop is no longer given to its account
// (row security hides its lines): the write is not to review but kept waiting. Asked of the server
// only on a refusal.
void refuseWhenWithheld(ServerConnection& connection, const QString& shopId) {
    if (connection.ownerRights || !connection.isUsable())
        return;
    if (!ServerRights::shopGiven(connection, shopId))
        throw ShopWithheldError(ServerRights::notGivenText(shopId).toStdString(), "42501");
}
} // namespace

JournalAnswer sendJournaledWrite(ServerConnection& connection, const QString& shopId,
                                 const JournaledWrite& journaled,
                                 const std::map<std::int64_t, std::int64_t>& serverIds) {
    LineWrite write = journaled.write;
    std::optional<Article> expected = journaled.before;
    if (write.kind == LineWrite::Insert) {
        if (ShopJournal::isOfflineId(write.line.id))
            write.line.id.reset(); // the server gives it its own
    } else if (ShopJournal::isOfflineId(write.line.id)) {
        write.line.id = idOnServer(write.line.id, serverIds);
        if (!write.line.id)
            return {WriteToReview{journaled, std::nullopt,
                                  QCoreApplication::translate(
                                      "JournalReplay",
                                      "La ligne saisie hors ligne n’a pas été acceptée par le serveur.")},
                    std::nullopt};
        if (expected)
            expected->id = write.line.id;
    }
    try {
        const WriteOutcome outcome = writeServerLine(connection, shopId, write, {}, expected);
        // A line row security hides reads as deleted already (nothing deleted): a deletion is kept
        // until the shop is given again, never taken as done.
        if (write.kind == LineWrite::Delete && outcome.changedRows == 0)
            refuseWhenWithheld(connection, shopId);
        JournalAnswer answer;
        if (write.kind == LineWrite::Insert && outcome.written)
            answer.storedId = outcome.written->id;
        if (write.kind == LineWrite::Insert && outcome.deletedSince) {
            answer.storedId = outcome.deletedSince;
            answer.deletedSince = true;
        }
        return answer;
    } catch (const LabelTakenError& refused) {
        refuseWhenWithheld(connection, shopId);
        // The other till's line is shown beside this one; kept, this one's quantity goes onto it.
        std::optional<Article> held;
        if (connection.isUsable())
            held = serverInventoryLine(connection, shopId, write.line.libelle);
        QString reason = QString::fromUtf8(refused.what());
        if (held && write.kind == LineWrite::Insert)
            reason += QCoreApplication::translate(
                "JournalReplay",
                " — « Garder ma version » ajoute cette quantité à la ligne d’inventaire de l’autre poste");
        return {WriteToReview{journaled, held, reason}, std::nullopt};
    } catch (const LineChangedError& refused) {
        refuseWhenWithheld(connection, shopId);
        return {WriteToReview{journaled, refused.held(), QString::fromUtf8(refused.what())}, std::nullopt};
    } catch (const ServerSilentError&) {
        throw;
    } catch (const ServerError& refused) {
        if (!connection.isUsable() || refused.isTransient())
            throw; // the link, or a passing refusal (a deadlock, a lock, a restart): sent again later
        refuseWhenWithheld(connection, shopId);
        // Any other refusal of the server is shown too: a write is never dropped silently, and one
        // the server will never take does not hold back those after it.
        return {WriteToReview{journaled, std::nullopt, QString::fromUtf8(refused.what())}, std::nullopt};
    }
}
