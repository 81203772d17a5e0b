#include "db/ServerNotifications.h"

#include "core/LogLine.h"
#include "db/DatabaseWorker.h"
#include "db/ServerRights.h"
#include "db/ServerSchema.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <string_view>

namespace {
// User-interface thread.
struct Subscription {
    QString server;
    ServerNotifications::Handler handler;
    ServerNotifications::LostHandler lost;
    ServerNotifications::AccessHandler access;
};
std::map<int, Subscription>& subscriptions() {
    static std::map<int, Subscription> held;
    return held;
}

// The subscriptions to `server`, copied: a handler may unsubscribe (its list closes) while they are
// called.
std::vector<Subscription> subscribersOf(const QString& server) {
    std::vector<Subscription> found;
    for (const auto& [number, subscription] : subscriptions())
        if (subscription.server == server)
            found.push_back(subscription);
    return found;
}

void tell(const QString& server, const StoreChange& change) {
    for (const Subscription& subscription : subscribersOf(server))
        subscription.handler(change);
}

void tellAccess(const QString& server, const QString& account) {
    for (const Subscription& subscription : subscribersOf(server))
        if (subscription.access)
            subscription.access(account);
}

const QString kLost = QCoreApplication::translate(
    "ServerNotifications", "la liaison avec le serveur est perdue : les lignes affichées ne sont "
                           "peut-être plus à jour.");

// Tells the subscribers of `server` that writes may have been missed; `detail` goes to the log.
void lose(const QString& server, const QString& reason, const QString& detail) {
    logLine(QStringLiteral("⚠️ Écoute du serveur interrompue : ") + detail);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [server, reason] {
            for (const Subscription& subscription : subscribersOf(server))
                subscription.lost(reason);
        },
        Qt::QueuedConnection);
}

// Server worker thread: per server, a connection that only listens, and the notifier of its socket.
struct Listener {
    std::unique_ptr<ServerConnection> connection;
    std::unique_ptr<QSocketNotifier> notifier;
};
std::map<QString, Listener>& listeners() {
    // Never destroyed at exit: its notifiers belong to the server thread (ServerWorker::shutdown
    // closes them there).
    static auto* held = [] {
        ServerWorker::closeAtShutdown(ServerNotifications::closeListeners);
        return new std::map<QString, Listener>;
    }();
    return *held;
}

void hear(const QString& server) {
    auto found = listeners().find(server);
    if (found == listeners().end())
        return;
    pg_conn* connection = found->second.connection->handle();
    if (!PQconsumeInput(connection) || PQstatus(connection) == CONNECTION_BAD) {
        // The server went away: listening starts again when a list is read again.
        const QString detail = QString::fromUtf8(PQerrorMessage(connection)).simplified();
        listeners().erase(found);
        lose(server, kLost, detail);
        return;
    }
    while (PGnotify* notice = PQnotifies(connection)) {
        if (std::string_view(notice->relname) == ServerRights::kAccessChannel) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [server, account = QString::fromUtf8(notice->extra)] { tellAccess(server, account); },
                Qt::QueuedConnection);
            PQfreemem(notice);
            continue;
        }
        if (auto change = changeFromPayload(QString::fromUtf8(notice->extra)))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [server, change = *change] { tell(server, change); },
                Qt::QueuedConnection);
        PQfreemem(notice);
    }
}

void startListening(const QString& server) {
    if (auto found = listeners().find(server);
        found != listeners().end() && found->second.connection->isUsable()) {
        hear(server); // what the check read is told now, not at the next byte
        return;
    }
    try {
        Listener listener;
        listener.connection = std::make_unique<ServerConnection>(server);
        listener.connection->execute(std::string("LISTEN ") + ServerSchema::kChannel);
        listener.connection->execute(std::string("LISTEN ") + ServerRights::kAccessChannel);
        listener.notifier =
            std::make_unique<QSocketNotifier>(PQsocket(listener.connection->handle()), QSocketNotifier::Read);
        QObject::connect(listener.notifier.get(), &QSocketNotifier::activated, [server] { hear(server); });
        listeners()[server] = std::move(listener);
    } catch (const std::exception& error) {
        listeners().erase(server);
        const QString reason = QString::fromUtf8(error.what()).simplified();
        lose(server, reason, reason);
    }
}
} // namespace

int ServerNotifications::subscribe(const QString& server, Handler handler, LostHandler lost,
                                   AccessHandler access) {
    static int last = 0;
    subscriptions()[++last] = Subscription{server, std::move(handler), std::move(lost), std::move(access)};
    ServerNotifications::listen(server);
    return last;
}

void ServerNotifications::listen(const QString& server) {
    ServerWorker::instance().post([server] { startListening(server); });
}

void ServerNotifications::unsubscribe(int subscription) {
    const auto found = subscriptions().find(subscription);
    if (found == subscriptions().end())
        return;
    const QString server = found->second.server;
    subscriptions().erase(found);
    // The last list of that server closed (the user left the shop): it is no longer listened to.
    if (subscribersOf(server).empty())
        ServerWorker::instance().post([server] { listeners().erase(server); });
}

bool ServerNotifications::isListening(const QString& server) {
    return listeners().count(server) != 0;
}

void ServerNotifications::closeListeners() {
    listeners().clear();
}
