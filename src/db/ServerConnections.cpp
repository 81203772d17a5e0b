#include "db/ServerConnections.h"

#include "db/ServerQueries.h"

#include <map>

namespace {
std::map<QString, std::shared_ptr<ServerConnection>>& connections() {
    // Never destroyed at exit: the server thread closes them (ServerWorker::shutdown).
    static auto* held = new std::map<QString, std::shared_ptr<ServerConnection>>;
    return *held;
}
} // namespace

std::shared_ptr<ServerConnection> serverConnection(const QString& connectionString) {
    std::shared_ptr<ServerConnection>& held = connections()[connectionString];
    if (!held || !held->isUsable()) {
        held.reset();
        auto made = std::make_shared<ServerConnection>(connectionString);
        prepareServerDatabase(*made);
        held = std::move(made);
    }
    return held;
}

void closeServerConnections() {
    connections().clear();
}
