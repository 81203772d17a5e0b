#include "db/ServerNotifications.h"

#include "core/LogLine.h"
#include "db/DatabaseWorker.h"
#include "db/ServerSchema.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <libpq-fe.h>

#include <map>
#include <memory>

namespace {
// User-interface thread.
struct Subscription {
    QString server;
    ServerNotifications::Handler handler;
};
std::map<int, Subscription>& subscriptions() {
    static std::map<int, Subscription> held;
    return held;
}

void tell(const QString& server, const ServerChange& change) {
    // A handler may unsubscribe (its list closes): the handlers are taken first.
    std::vector<ServerNotifications::Handler> handlers;
    for (const auto& [number, subscription] : subscriptions())
        if (subscription.server == server)
            handlers.push_back(subscription.handler);
    for (const auto& handler : handlers)
        handler(change);
}

// Server worker thread: per server, a connection that only listens, and the notifier of its socket.
struct Listener {
    std::unique_ptr<ServerConnection> connection;
    std::unique_ptr<QSocketNotifier> notifier;
};
std::map<QString, Listener>& listeners() {
    // Never destroyed at exit: its notifiers belong to the server thread (ServerWorker::shutdown
    // closes them there).
    static auto* held = new std::map<QString, Listener>;
    return *held;
}

void hear(const QString& server) {
    auto found = listeners().find(server);
    if (found == listeners().end())
        return;
    pg_conn* connection = found->second.connection->handle();
    if (!PQconsumeInput(connection)) {
        // The server went away: listening starts again with the next list opened on it.
        logLine(QStringLiteral("⚠️ Écoute du serveur interrompue : ") +
                QString::fromUtf8(PQerrorMessage(connection)).trimmed());
        listeners().erase(found);
        return;
    }
    while (PGnotify* notice = PQnotifies(connection)) {
        if (auto change = ServerChange::fromPayload(QString::fromUtf8(notice->extra)))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [server, change = *change] { tell(server, change); },
                Qt::QueuedConnection);
        PQfreemem(notice);
    }
}

void listen(const QString& server) {
    if (auto found = listeners().find(server);
        found != listeners().end() && found->second.connection->isUsable())
        return;
    try {
        Listener listener;
        listener.connection = std::make_unique<ServerConnection>(server);
        listener.connection->execute(std::string("LISTEN ") + ServerSchema::kChannel);
        listener.notifier =
            std::make_unique<QSocketNotifier>(PQsocket(listener.connection->handle()), QSocketNotifier::Read);
        QObject::connect(listener.notifier.get(), &QSocketNotifier::activated, [server] { hear(server); });
        listeners()[server] = std::move(listener);
    } catch (const std::exception& error) {
        // The lists themselves say when the server cannot be reached.
        logLine(QStringLiteral("⚠️ Écoute du serveur impossible : ") + QString::fromUtf8(error.what()));
    }
}
} // namespace

int ServerNotifications::subscribe(const QString& server, Handler handler) {
    static int last = 0;
    subscriptions()[++last] = Subscription{server, std::move(handler)};
    ServerWorker::instance().post([server] { listen(server); });
    return last;
}

void ServerNotifications::unsubscribe(int subscription) {
    subscriptions().erase(subscription);
}

void ServerNotifications::closeListeners() {
    listeners().clear();
}
