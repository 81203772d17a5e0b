#pragma once

#include "store/OpenShopStore.h"
#include "support/Await.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A shop's lines read and written as the program does: through the store its record names, with
// the store's checks and in one transaction each.

inline QCoro::Task<FetchedLines> fetchLines(FetchParams params) {
    const std::shared_ptr<ShopStore> store = openShopStoreOfRecord(params.shopId);
    auto reading = store->fetch(std::move(params));
    FetchedLines lines = co_await std::move(reading);
    co_return lines;
}

// The whole outcome of one write.
inline QCoro::Task<WriteOutcome> writeThroughStore(QString shopId, LineWrite request) {
    const std::shared_ptr<ShopStore> store = openShopStoreOfRecord(shopId);
    auto writing = store->write(std::move(request), {});
    WriteOutcome outcome = co_await std::move(writing);
    co_return outcome;
}

// The stored line's id. A line inserted with an id keeps it (a deleted line put back).
inline QCoro::Task<std::int64_t> insertLine(QString shopId, Article line) {
    auto writing =
        writeThroughStore(std::move(shopId), LineWrite{LineWrite::Insert, std::move(line), std::nullopt});
    const WriteOutcome outcome = co_await std::move(writing);
    co_return outcome.written ? outcome.written->id.value_or(0) : 0;
}

// How many lines changed (0: the line is no longer there).
inline QCoro::Task<std::int64_t> updateLine(QString shopId, Article line) {
    auto writing =
        writeThroughStore(std::move(shopId), LineWrite{LineWrite::Update, std::move(line), std::nullopt});
    const WriteOutcome outcome = co_await std::move(writing);
    co_return outcome.changedRows;
}

inline QCoro::Task<std::int64_t> deleteLine(QString shopId, std::int64_t id) {
    LineWrite request;
    request.kind = LineWrite::Delete;
    request.line.id = id;
    auto writing = writeThroughStore(std::move(shopId), std::move(request));
    const WriteOutcome outcome = co_await std::move(writing);
    co_return outcome.changedRows;
}

// Lines written through the shop's own store, as the program saves them.
inline void writeToShopFile(const QString& shopId, const std::vector<Article>& lines) {
    const std::shared_ptr<ShopStore> store = openShopStore(shopId, std::nullopt);
    for (const Article& line : lines)
        await(store->write(LineWrite{LineWrite::Insert, line, std::nullopt}, {}));
}
