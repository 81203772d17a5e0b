#pragma once

#include "db/ArticleQueries.h"
#include "store/ShopLabels.h"
#include "store/ShopStore.h"
#include "store/StockList.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The owner of a shop's loaded lines. Views ask it for a list (shared while any view holds it)
// and write through it: each write is one job on the database worker that hands back the written
// row and what it changed in every held list, which is put in place, never by reloading.
class StockLines final {
  public:
    // How many rows a list shows before the rest of a long read is in.
    static constexpr std::size_t kFirstRows = 500;

    // The shop's record says where its lines are: its own file, or a server.
    explicit StockLines(QString shopId);
    // A shop kept on `server` (a libpq connection string), or in its own file without one.
    StockLines(QString shopId, std::optional<QString> server);
    // The lines of the shop `store` holds, through it alone.
    explicit StockLines(std::shared_ptr<ShopStore> store);
    ~StockLines();
    StockLines(const StockLines&) = delete;
    StockLines& operator=(const StockLines&) = delete;

    const QString& shopId() const;
    bool isOnServer() const;
    // The road to the shop's lines (a server shop's tells whether it works from its copy).
    const std::shared_ptr<ShopStore>& store() const;

    // The list of `params` for this shop, loading it when no one holds it yet.
    std::shared_ptr<StockList> list(FetchParams params);
    // Reads a list again (after a failure); a load still running for it is interrupted.
    QCoro::Task<> reload(std::shared_ptr<StockList> list);

    // The line as stored. A line inserted with an id keeps it (a deleted line put back). On a
    // server, a save sent again with the same `saveKey` (its answer was lost) stores nothing more;
    // when the line it made was deleted since, nothing either, and the line given has no id.
    QCoro::Task<Article> insert(Article line, std::optional<QString> saveKey = std::nullopt);
    // Throws when the line is no longer in the file (it then leaves the lists).
    QCoro::Task<Article> update(Article line);
    // A deleted line written again as a new line ("Rétablir"), noted so in the shop's history.
    QCoro::Task<Article> restoreDeleted(Article line);
    QCoro::Task<> remove(std::int64_t id);
    // Many lines in one transaction, all or none (a file brought in), then every list and the
    // labels read again. Gives how many were written.
    QCoro::Task<std::size_t> insertAll(std::vector<LineWrite> inserts,
                                       std::shared_ptr<InsertProgress> progress = {});

    // Every label of the shop, whatever the kind of its lines: read the first time it is asked
    // for (see ShopLabels::state), then kept up to date with the writes of this till and others.
    std::shared_ptr<const ShopLabels> labels();
    // The row "Articles" shows for `label` (its stock and minimum), or none when the shop has no
    // line of it.
    QCoro::Task<std::optional<Article>> labelStock(QString label);

    // What running tasks share with the owner: they may end after it (the user left the shop).
    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
};
