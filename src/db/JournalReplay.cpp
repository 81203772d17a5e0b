#include "db/JournalReplay.h"

#include "db/ServerQueries.h"

std::optional<WriteToReview> sendJournaledWrite(ServerConnection& connection, const QString& shopId,
                                                const JournaledWrite& journaled) {
    try {
        writeServerLine(connection, shopId, journaled.write, {}, journaled.before);
        return std::nullopt;
    } catch (const LabelTakenError& refused) {
        return WriteToReview{journaled, std::nullopt, QString::fromUtf8(refused.what())};
    } catch (const LineChangedError& refused) {
        return WriteToReview{journaled, refused.held(), QString::fromUtf8(refused.what())};
    } catch (const ServerSilentError&) {
        throw;
    } catch (const ServerError& refused) {
        if (!connection.isUsable())
            throw; // the link, not the server: sent again later
        // Any other refusal of the server is shown too: a write is never dropped silently, and one
        // the server will never take does not hold back those after it.
        return WriteToReview{journaled, std::nullopt, QString::fromUtf8(refused.what())};
    }
}
