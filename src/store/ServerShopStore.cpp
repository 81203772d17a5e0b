#include "store/ServerShopStore.h"

#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ServerConnections.h"
#include "db/ServerHistory.h"
#include "db/StockStore.h"

#include <QUuid>

ServerShopStore::ServerShopStore(QString shopId, QString server, QString journalPath)
    : ShopStore(std::move(shopId)), m_journalPath(std::move(journalPath)) {
    if (m_journalPath.isEmpty())
        m_journalPath = ShopJournal::filePath(this->shopId());
    m_sync = ShopSync::make(this->shopId(), std::move(server), m_journalPath);
}

QCoro::Task<ShopStore::Runner> ServerShopStore::runner() {
    // A shop that can never reach its server as it is set up is not worked on at all: its lists say
    // what to do.
    refusePasswordIn(server());
    co_return Runner{&DatabaseWorker::instance(), [path = m_journalPath](const Job& job, bool) {
                         SqliteStore store(ShopJournal::open(path));
                         job(store);
                     }};
}

QCoro::Task<WriteOutcome> ServerShopStore::write(LineWrite request,
                                                 std::function<std::vector<FetchParams>()> lists) {
    const std::shared_ptr<ShopStore> keep = shared_from_this();
    if (request.kind == LineWrite::Insert && !request.clientKey)
        request.clientKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // What the lists held when the write is handed over: the copy's worker runs work in order.
    auto params = std::make_shared<std::vector<FetchParams>>();
    if (lists)
        *params = lists();
    auto writing = DatabaseWorker::instance().run([path = m_journalPath, request, params] {
        return ShopJournal::writeOffline(*ShopJournal::open(path), request, *params);
    });
    WriteOutcome outcome = co_await std::move(writing);
    auto told = m_sync->written();
    co_await std::move(told);
    co_return std::move(outcome);
}

QCoro::Task<std::vector<QString>> ServerShopStore::labels() {
    const std::shared_ptr<ShopStore> keep = shared_from_this();
    refusePasswordIn(server()); // as every read of the copy (runner)
    auto reading = DatabaseWorker::instance().run(
        [path = m_journalPath] { return ShopJournal::labels(*ShopJournal::open(path)); });
    std::vector<QString> labels = co_await std::move(reading);
    co_return labels;
}

QCoro::Task<ShopHistory::Read> ServerShopStore::history(ShopHistory::Query query) {
    auto reading = ServerWorker::instance().run([server = server(), shopId = shopId(), query] {
        return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
            return ServerHistory::read(*connection, shopId, query);
        });
    });
    ShopHistory::Read read = co_await std::move(reading);
    co_return read;
}

QCoro::Task<std::size_t> ServerShopStore::insertAll(std::vector<LineWrite> inserts,
                                                    std::shared_ptr<InsertProgress> progress) {
    const std::shared_ptr<ShopStore> keep = shared_from_this();
    auto writing = m_sync->insertAll(std::move(inserts), std::move(progress));
    const std::size_t count = co_await std::move(writing);
    co_return count;
}

void ServerShopStore::watch(ChangeHandler changed, LostHandler) {
    // The copy is always there to read: nothing is lost when the server goes away, the sync says it.
    try {
        refusePasswordIn(server());
    } catch (const ServerError&) {
        return; // never connected to (the lists say why)
    }
    m_sync->start(std::move(changed));
}
