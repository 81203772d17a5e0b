#include "store/FileShopStore.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/RunDetached.h"
#include "db/ListDescription.h"
#include "db/StockDatabase.h"

#include <QTimer>

FileShopStore::FileShopStore(QString shopId) : ShopStore(std::move(shopId)) {}

FileShopStore::~FileShopStore() {
    delete m_timer;
}

QCoro::Task<ShopStore::Runner> FileShopStore::runner() {
    ConnectionPtr connection = co_await StockDatabase::instance().database(shopId());
    co_return Runner([connection](const Job& job, bool) {
        SqliteStore store(connection);
        job(store);
    });
}

JobThread& FileShopStore::worker() const {
    return DatabaseWorker::instance();
}

QCoro::Task<LoadedRows> FileShopStore::load(FetchParams params, ReadOptions options, HandedOver handedOver) {
    ListDescription::of(params); // refused before anything is opened
    logLine(QStringLiteral("Directory: '") + Paths::supportDirectory() + QStringLiteral("'"));
    params.shopId = shopId();
    auto reading = run(
        [params = std::move(params), options = std::move(options)](StockStore& store) {
            // What the file held when the read began: changes made by others after it are seen.
            const std::optional<std::int64_t> version = store.changeCounter();
            return std::pair{version, LoadedRows::fromFetched(store.fetch(params, options))};
        },
        std::move(handedOver));
    auto [version, rows] = co_await std::move(reading);
    if (!m_watch->version)
        m_watch->version = version;
    co_return std::move(rows); // g++ 12 copies a named local in co_return
}

void FileShopStore::watch(ChangeHandler changed, LostHandler) {
    m_watch->changed = std::move(changed);
    m_timer = new QTimer;
    m_timer->setInterval(kWatchMs);
    QObject::connect(m_timer, &QTimer::timeout, [this] { runDetached(checkFile()); });
    m_timer->start();
}

QCoro::Task<> FileShopStore::checkFile() {
    const std::shared_ptr<ShopStore> self = shared_from_this();
    const std::shared_ptr<Watch> watch = m_watch;
    if (watch->checking || StockDatabase::instance().heldShopId() != shopId())
        co_return; // being asked, or the file is not the open one
    watch->checking = true;
    std::optional<std::int64_t> version;
    try {
        auto asking = run([](StockStore& store) { return store.changeCounter(); });
        version = co_await std::move(asking);
    } catch (...) {
        // The file cannot be asked now (locked, being replaced): asked again next time.
    }
    watch->checking = false;
    if (!version)
        co_return;
    const bool changed = watch->version && *watch->version != *version;
    watch->version = version;
    if (!changed || !watch->changed)
        co_return;
    logLine(QStringLiteral("Le fichier de la boutique a été modifié par un autre programme : listes relues"));
    StoreChange whole;
    whole.shopId = shopId();
    whole.everything = true;
    watch->changed(whole);
}
