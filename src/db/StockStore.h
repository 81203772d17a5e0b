#pragma once

#include "db/ArticleQueries.h"
#include "db/InsertProgress.h"
#include "db/ServerConnection.h"
#include "db/ShopHistory.h"

#include <memory>
#include <optional>

// Where a shop's lines are kept: the shop's own SQLite file, or the lines table of a PostgreSQL
// server that several tills share. A list and a write mean the same in both: the same rows, sums,
// critical rule and order. Each store is used on the worker thread that owns its connection.
class StockStore {
  public:
    virtual ~StockStore() = default;
    // Every row of a list of this store's shop (the first screenful handed over early and the read
    // interruptible, as `options` says).
    virtual FetchedLines fetch(const FetchParams& params, const ReadOptions& options = {}) = 0;
    // One write and what it changed in `lists`, in one transaction.
    virtual WriteOutcome write(const LineWrite& write, const std::vector<FetchParams>& lists) = 0;
    // Every label the shop's lines carry, once each.
    virtual std::vector<QString> labels() = 0;
    // The changes and deletions of the shop's lines that `query` asks for (see ShopHistory); none,
    // untraced, where the store keeps no history.
    virtual ShopHistory::Read history(const ShopHistory::Query& query) {
        (void)query;
        return {};
    }
    // Every insert of `inserts` in one transaction, each checked as a single write is: all of them
    // or none. Inserts sent again with their save keys store nothing more (server shops). With
    // `progress`, each line is counted in, and a cancel rolls them all back (InsertCancelled).
    virtual std::size_t insertAll(const std::vector<LineWrite>& inserts,
                                  InsertProgress* progress = nullptr) = 0;
    // What `change` (another writer's) changed in each of `lists`, read in one snapshot.
    virtual std::vector<ListChange> readChange(const StoreChange& change,
                                               const std::vector<FetchParams>& lists) = 0;
    // A number that moves whenever another writer commits to the store, asked without waiting;
    // none when it cannot be told now, or when the store announces its changes itself (a server).
    virtual std::optional<std::int64_t> changeCounter() { return std::nullopt; }
};

// A shop kept in its own file (the default).
class SqliteStore final : public StockStore {
  public:
    // From this many inserts at once, and at least a `kBulkShare`th of the lines the shop holds,
    // the label sums are made again from the lines in one pass.
    static constexpr std::size_t kBulkInserts = 200;
    static constexpr std::size_t kBulkShare = 8;

    explicit SqliteStore(ConnectionPtr connection) : m_connection(std::move(connection)) {}
    FetchedLines fetch(const FetchParams& params, const ReadOptions& options = {}) override;
    WriteOutcome write(const LineWrite& write, const std::vector<FetchParams>& lists) override;
    std::vector<QString> labels() override;
    ShopHistory::Read history(const ShopHistory::Query& query) override;
    std::size_t insertAll(const std::vector<LineWrite>& inserts, InsertProgress* progress = nullptr) override;
    std::vector<ListChange> readChange(const StoreChange& change,
                                       const std::vector<FetchParams>& lists) override;
    // PRAGMA data_version: never moved by this connection's own writes.
    std::optional<std::int64_t> changeCounter() override;

  private:
    ConnectionPtr m_connection;
};

// A shop kept on a server, beside the other shops there.
class ServerStore final : public StockStore {
  public:
    ServerStore(std::shared_ptr<ServerConnection> connection, QString shopId)
        : m_connection(std::move(connection)), m_shopId(std::move(shopId)) {}
    FetchedLines fetch(const FetchParams& params, const ReadOptions& options = {}) override;
    WriteOutcome write(const LineWrite& write, const std::vector<FetchParams>& lists) override;
    std::vector<QString> labels() override;
    std::size_t insertAll(const std::vector<LineWrite>& inserts, InsertProgress* progress = nullptr) override;
    std::vector<ListChange> readChange(const StoreChange& change,
                                       const std::vector<FetchParams>& lists) override;

  private:
    std::shared_ptr<ServerConnection> m_connection;
    QString m_shopId;
};
