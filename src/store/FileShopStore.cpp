#include "store/FileShopStore.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/RunDetached.h"
#include "db/StockDatabase.h"

#include <QTimer>

FileShopStore::FileShopStore(QString shopId) : ShopStore(std::move(shopId)) {}

FileShopStore::~FileShopStore() {
    // The timer has no parent, so it is deleted here; a running checkFile holds the store, so this
    // never runs under one.
    delete m_timer;
}

QCoro::Task<ShopStore::Runner> FileShopStore::runner() {
    // The lists are read at once; what needs the label sums waits for them (SqliteStore).
    auto connecting = StockDatabase::instance().database(shopId(), true);
    ConnectionPtr connection = co_await std::move(connecting);
    co_return Runner{&DatabaseWorker::instance(), [connection](const Job& job, bool) {
                         SqliteStore store(connection);
                         job(store);
                     }};
}

QCoro::Task<LoadedRows> FileShopStore::load(FetchParams params, ReadOptions options, HandedOver handedOver) {
    logLine(QStringLiteral("Directory: '") + Paths::supportDirectory() + QStringLiteral("'"));
    auto reading = ShopStore::load(std::move(params), std::move(options), std::move(handedOver));
    LoadedRows rows = co_await std::move(reading);
    co_return std::move(rows);
}

// Only the first value is kept. Were a later read to move 7 to 8 after a foreign write, the next
// tick would compare 8 with 8 and report nothing.
void FileShopStore::readBegan(std::optional<std::int64_t> changeCounter) {
    if (!m_watch->version)
        m_watch->version = changeCounter;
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
    // A slow answer can outlast several ticks; the flag keeps their checks from piling up.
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
    // The first value known is only a base, not a change. It is stored before the handler is
    // called, so one change is reported once.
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
