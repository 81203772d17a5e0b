#include "db/ServerConnections.h"

#include "db/DatabaseWorker.h"
#include "db/ServerQueries.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <map>

namespace {
std::map<QString, std::shared_ptr<ServerConnection>>& connections() {
    // Never destroyed at exit: the server thread closes them (ServerWorker::shutdown).
    static auto* held = [] {
        ServerWorker::closeAtShutdown(closeServerConnections);
        return new std::map<QString, std::shared_ptr<ServerConnection>>;
    }();
    return *held;
}

std::map<QString, QDeadlineTimer>& quietUntil() {
    static auto* held = new std::map<QString, QDeadlineTimer>;
    return *held;
}

constexpr int kQuietPauseMs = 5000;
} // namespace

std::shared_ptr<ServerConnection> serverConnection(const QString& connectionString) {
    std::shared_ptr<ServerConnection>& held = connections()[connectionString];
    // A server that just went silent is not called again at once: the work queued behind the
    // statement that waited (a label's stock, a list) fails now instead of waiting in turn.
    QDeadlineTimer& quiet = quietUntil()[connectionString];
    if (held && held->wentSilent())
        quiet = QDeadlineTimer(kQuietPauseMs);
    if (!held || !held->isUsable()) {
        held.reset();
        if (!quiet.hasExpired())
            throw ServerSilentError(
                QCoreApplication::translate("ServerConnections",
                                            "le serveur ne répond pas : la liaison est peut-être coupée")
                    .toStdString());
        auto made = std::make_shared<ServerConnection>(connectionString);
        prepareServerDatabase(*made);
        held = std::move(made);
    }
    return held;
}

void closeServerConnections() {
    connections().clear();
    quietUntil().clear();
}
