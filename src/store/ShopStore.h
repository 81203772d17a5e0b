#pragma once

#include "db/DatabaseWorker.h"
#include "db/StockStore.h"
#include "store/StockList.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class ShopSync;

// The one road to a shop's lines, chosen when the shop opens: its own file, or the server it is
// kept on. Every read, write and sum goes through it, and it tells the changes other writers make.
// Lives on the user-interface thread; its work runs on the worker that owns the store's connection.
// A task of a store keeps the store alive until it ends. Made by openShopStore.
class ShopStore : public std::enable_shared_from_this<ShopStore> {
  public:
    using ChangeHandler = std::function<void(const StoreChange&)>;
    // Why changes may have been missed: the lists can no longer be trusted.
    using LostHandler = std::function<void(const QString& reason)>;
    // Called on the user-interface thread just before the work is handed to the worker: the worker
    // runs work in the order it is handed in.
    using HandedOver = std::function<void()>;

    virtual ~ShopStore() = default;
    ShopStore(const ShopStore&) = delete;
    ShopStore& operator=(const ShopStore&) = delete;

    const QString& shopId() const { return m_shopId; }
    virtual bool isOnServer() const = 0;
    // What keeps a till's copy of a server shop and the server in step; none for a shop file.
    virtual std::shared_ptr<ShopSync> sync() const { return nullptr; }

    // Runs `work(StockStore&)` on the store's worker and gives its result.
    template <typename Work>
    auto run(Work work, HandedOver handedOver = {}) -> QCoro::Task<std::invoke_result_t<Work&, StockStore&>>;

    // Every row of a list, made ready for it on the worker.
    virtual QCoro::Task<LoadedRows> load(FetchParams params, ReadOptions options, HandedOver handedOver);
    // Every row of a list, as the store gives it.
    QCoro::Task<FetchedLines> fetch(FetchParams params);
    // One write and what it changed in the lists `lists` gives, asked when the write is handed over.
    virtual QCoro::Task<WriteOutcome> write(LineWrite request,
                                            std::function<std::vector<FetchParams>()> lists);
    // Every label of the shop's lines, once each.
    virtual QCoro::Task<std::vector<QString>> labels();
    // Many inserts in one transaction, all or none (a file brought in): gives how many.
    // The changes and deletions of the shop's lines `query` asks for (see ShopHistory): a shop
    // file's own history; a server shop's, from the server.
    virtual QCoro::Task<ShopHistory::Read> history(ShopHistory::Query query);
    virtual QCoro::Task<std::size_t> insertAll(std::vector<LineWrite> inserts,
                                               std::shared_ptr<InsertProgress> progress = {});

    // Tells `changed` of each change another writer makes, `lost` when some may have been missed,
    // until the store goes. Once per store.
    virtual void watch(ChangeHandler changed, LostHandler lost) = 0;
    // A read of another writer's change failed with `failure`: whether the store goes on without
    // it (a server shop's till turning to its copy, whose lists are read again), instead of the
    // lists saying they may be out of date.
    virtual bool goesOnAfter(const std::exception_ptr& /*failure*/) { return false; }

  protected:
    explicit ShopStore(QString shopId) : m_shopId(std::move(shopId)) {}

    // Runs a job with the store, on the worker. `repeatable`: the job may run a second time when
    // the link to the store broke during the first (a read, a save that carries its key).
    using Job = std::function<void(StockStore&)>;
    struct Runner {
        JobThread* thread = nullptr; // the worker that owns the store's connection
        std::function<void(const Job& job, bool repeatable)> run;
    };
    // What runs jobs with this store now (the shop's file opened, if need be), and where.
    virtual QCoro::Task<Runner> runner() = 0;
    // After a list's read: what the store's change counter said when the read began.
    virtual void readBegan(std::optional<std::int64_t> /*changeCounter*/) {}

    template <typename Work>
    auto runOnce(Work work, HandedOver handedOver, bool repeatable)
        -> QCoro::Task<std::invoke_result_t<Work&, StockStore&>>;

  private:
    QString m_shopId;
};

// Says in the log how many rows a read left out, and why the first was.
void logUnreadableRows(std::size_t count, const std::string& firstProblem);

template <typename Work>
auto ShopStore::run(Work work, HandedOver handedOver)
    -> QCoro::Task<std::invoke_result_t<Work&, StockStore&>> {
    return runOnce(std::move(work), std::move(handedOver), true);
}

// The tasks are made in statements of their own, then awaited: g++ 12 destroys a temporary built
// inside a co_await expression twice.
template <typename Work>
auto ShopStore::runOnce(Work work, HandedOver handedOver, bool repeatable)
    -> QCoro::Task<std::invoke_result_t<Work&, StockStore&>> {
    using Result = std::invoke_result_t<Work&, StockStore&>;
    static_assert(!std::is_void_v<Result>, "a store's work gives a result");
    const std::shared_ptr<ShopStore> self = shared_from_this();
    auto opening = runner();
    Runner withStore = co_await std::move(opening);
    if (handedOver)
        handedOver();
    JobThread& thread = *withStore.thread;
    auto running =
        thread.run([withStore = std::move(withStore.run), work = std::move(work), repeatable]() mutable {
            std::optional<Result> result;
            withStore([&](StockStore& store) { result.emplace(work(store)); }, repeatable);
            return std::move(*result);
        });
    Result result = co_await std::move(running);
    co_return std::move(result);
}
