#include "store/ShopStore.h"

#include "core/LogLine.h"
#include "db/ListDescription.h"

void logUnreadableRows(std::size_t count, const std::string& firstProblem) {
    if (count > 0)
        logLine(QStringLiteral("⚠️ Lignes illisibles ignorées : %1 (%2)")
                    .arg(count)
                    .arg(QString::fromStdString(firstProblem)));
}

QCoro::Task<LoadedRows> ShopStore::load(FetchParams params, ReadOptions options, HandedOver handedOver) {
    ListDescription::of(params); // refused before anything is opened or sent
    params.shopId = m_shopId;
    auto reading = run(
        [params = std::move(params), options = std::move(options)](StockStore& store) {
            // What the store held when the read began: changes made by others after it are seen.
            const std::optional<std::int64_t> counter = store.changeCounter();
            return std::pair{counter, LoadedRows::fromFetched(store.fetch(params, options))};
        },
        std::move(handedOver));
    auto [counter, rows] = co_await std::move(reading);
    readBegan(counter);
    co_return std::move(rows); // g++ 12 copies a named local in co_return
}

QCoro::Task<FetchedLines> ShopStore::fetch(FetchParams params) {
    ListDescription::of(params); // refused before anything is opened or sent
    params.shopId = m_shopId;
    auto reading = run([params = std::move(params)](StockStore& store) { return store.fetch(params); });
    FetchedLines lines = co_await std::move(reading);
    logUnreadableRows(lines.unreadable, lines.firstProblem);
    co_return std::move(lines);
}

QCoro::Task<WriteOutcome> ShopStore::write(LineWrite request,
                                           std::function<std::vector<FetchParams>()> lists) {
    // The lists are those held when the write is handed over: a list whose read is handed over
    // after it reads the write from the store.
    auto params = std::make_shared<std::vector<FetchParams>>();
    const bool repeatable = request.clientKey.has_value(); // sent twice, stored once
    auto writing = runOnce(
        [request = std::move(request), params](StockStore& store) { return store.write(request, *params); },
        [params, lists = std::move(lists)] {
            if (lists)
                *params = lists();
        },
        repeatable);
    WriteOutcome outcome = co_await std::move(writing);
    co_return std::move(outcome);
}

QCoro::Task<std::vector<QString>> ShopStore::labels() {
    auto reading = run([](StockStore& store) { return store.labels(); });
    std::vector<QString> labels = co_await std::move(reading);
    co_return std::move(labels);
}

QCoro::Task<ShopHistory::Read> ShopStore::history(ShopHistory::Query query) {
    auto reading = run([query](StockStore& store) { return store.history(query); });
    ShopHistory::Read read = co_await std::move(reading);
    co_return read;
}

QCoro::Task<std::size_t> ShopStore::insertAll(std::vector<LineWrite> inserts,
                                              std::shared_ptr<InsertProgress> progress) {
    auto writing = run([inserts = std::move(inserts), progress](StockStore& store) {
        return store.insertAll(inserts, progress.get());
    });
    const std::size_t count = co_await std::move(writing);
    co_return count;
}
