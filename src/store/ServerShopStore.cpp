#include "store/ServerShopStore.h"

#include "db/ServerConnections.h"
#include "db/ServerNotifications.h"

#include <QUuid>

ServerShopStore::ServerShopStore(QString shopId, QString server)
    : ShopStore(std::move(shopId)), m_server(std::move(server)) {}

ServerShopStore::~ServerShopStore() {
    if (m_subscription)
        ServerNotifications::unsubscribe(m_subscription);
}

QCoro::Task<ShopStore::Runner> ServerShopStore::runner() {
    co_return Runner([server = m_server, shopId = shopId()](const Job& job, bool repeatable) {
        if (!repeatable) {
            ServerStore store(serverConnection(server), shopId);
            job(store);
            return;
        }
        withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
            ServerStore store(std::move(connection), shopId);
            job(store);
        });
    });
}

JobThread& ServerShopStore::worker() const {
    return ServerWorker::instance();
}

QCoro::Task<LoadedRows> ServerShopStore::load(FetchParams params, ReadOptions options,
                                              HandedOver handedOver) {
    // Listened to again if that stopped: what was missed meanwhile is in the read.
    ServerNotifications::listen(m_server);
    auto reading = ShopStore::load(std::move(params), std::move(options), std::move(handedOver));
    LoadedRows rows = co_await std::move(reading);
    co_return std::move(rows);
}

QCoro::Task<WriteOutcome> ServerShopStore::write(LineWrite request,
                                                 std::function<std::vector<FetchParams>()> lists) {
    if (request.kind == LineWrite::Insert && !request.clientKey)
        request.clientKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto writing = ShopStore::write(std::move(request), std::move(lists));
    WriteOutcome outcome = co_await std::move(writing);
    co_return std::move(outcome);
}

void ServerShopStore::watch(ChangeHandler changed, LostHandler lost) {
    m_subscription = ServerNotifications::subscribe(
        m_server,
        [shopId = shopId(), changed = std::move(changed)](const StoreChange& change) {
            if (change.concerns(shopId))
                changed(change);
        },
        std::move(lost));
}
