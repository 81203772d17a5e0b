#include "store/StockLines.h"

#include "core/LogLine.h"
#include "core/ReleaseOffThread.h"
#include "core/RunDetached.h"
#include "db/ServerHistory.h"
#include "store/OpenShopStore.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <utility>

struct StockLines::Shared {
    // The one road to the shop's lines.
    std::shared_ptr<ShopStore> store;
    std::vector<std::weak_ptr<StockList>> lists;
    // Every job handed to the worker gets the next number: the worker runs them in that order.
    std::uint64_t sequence = 0;
    std::shared_ptr<ShopLabels> labels = std::make_shared<ShopLabels>();
    bool labelsAsked = false;

    const QString& shopId() const { return store->shopId(); }

    std::vector<std::shared_ptr<StockList>> heldLists() {
        std::erase_if(lists, [](const auto& weak) { return weak.expired(); });
        std::vector<std::shared_ptr<StockList>> held;
        for (const auto& weak : lists)
            if (auto list = weak.lock())
                held.push_back(std::move(list));
        return held;
    }

    // The lists may have missed writes (of this till or others): each says why, with a way to read
    // it again, instead of showing lines that may be out of date. A read under way is dropped.
    void failHeldLists(const QString& reason) {
        for (const auto& list : heldLists()) {
            list->beginLoading(nullptr);
            list->failLoading(reason);
        }
    }
};

namespace {
// The tasks are made in statements of their own, then awaited: g++ 12 destroys a temporary built
// inside a co_await expression twice.

QCoro::Task<> loadLabels(std::shared_ptr<StockLines::Shared> shared) {
    // Read a second time when the store went on without the server (from a till's copy).
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::exception_ptr failure;
        try {
            auto reading = shared->store->labels();
            const std::vector<QString> labels = co_await std::move(reading);
            // Labels written while the read was on its way are kept.
            for (const QString& label : labels)
                shared->labels->add(label);
            shared->labels->markLoaded();
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt == 0 && shared->store->goesOnAfter(failure))
            continue;
        logLine(QStringLiteral("⚠️ Libellés de la boutique non lus : ") + errorText(failure));
        shared->labels->fail();
        co_return;
    }
}

QCoro::Task<> load(std::shared_ptr<StockLines::Shared> shared, std::weak_ptr<StockList> weak) {
    auto interruption = std::make_shared<ReadInterruption>();
    std::uint64_t generation = 0;
    FetchParams params;
    if (auto list = weak.lock()) {
        generation = list->beginLoading(interruption);
        list->setLoadSequence(++shared->sequence);
        params = list->params();
    } else {
        co_return;
    }
    auto current = [weak, generation]() -> std::shared_ptr<StockList> {
        auto list = weak.lock();
        return list && list->generation() == generation ? list : nullptr;
    };
    QString failure;
    try {
        // The first screenful goes to the window while the rest is read.
        ReadOptions options;
        options.interruption = interruption.get(); // alive until the read ends: awaited below
        options.firstRowCount = StockLines::kFirstRows;
        options.firstRows = [weak, generation](FetchedLines rows) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, generation, rows = std::move(rows)]() mutable {
                    if (auto list = weak.lock(); list && list->generation() == generation)
                        list->showFirstRows(std::move(rows));
                },
                Qt::QueuedConnection);
        };
        auto reading = shared->store->load(params, std::move(options), [current, shared] {
            if (auto list = current())
                list->setLoadSequence(++shared->sequence); // the read is handed over now
        });
        LoadedRows rows = co_await std::move(reading);
        auto list = current();
        if (!list) {
            const std::size_t count = rows.lines.size();
            releaseOffThread(std::move(rows), count);
            co_return; // discarded or loaded again meanwhile
        }
        logUnreadableRows(rows.unreadable, rows.firstProblem);
        list->finishLoading(std::move(rows));
        co_return;
    } catch (const ReadInterrupted&) {
        co_return; // the list went away or is read again: nothing to tell
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (auto list = current())
        list->failLoading(failure);
}

// A write another writer made: announced by the shop's server (another till, or this one), line
// by line, and each complete list takes what it changed, read in place; or a change the store can
// only say happened (another program wrote into the file, a restore on the server): every list and
// the labels are read again.
QCoro::Task<> followChange(std::weak_ptr<StockLines::Shared> weak, StoreChange change) {
    auto shared = weak.lock();
    if (!shared)
        co_return;
    if (change.everything) {
        for (const auto& list : shared->heldLists())
            runDetached(load(shared, list));
        if (shared->labelsAsked)
            runDetached(loadLabels(shared));
        co_return;
    }
    // The shop's labels named before a first copy are in the store's labels already: read once more
    // where the form asked for them, never added one by one here as well.
    if (change.labelsOnly) {
        if (shared->labelsAsked)
            runDetached(loadLabels(shared));
        co_return;
    }
    for (const QString& label : change.labels)
        shared->labels->add(label);
    std::vector<std::weak_ptr<StockList>> targets;
    std::vector<FetchParams> params;
    for (const auto& list : shared->heldLists())
        if (list->state() == StockList::State::Complete) {
            targets.push_back(list);
            params.push_back(list->params());
        }
    if (targets.empty())
        co_return;
    const std::uint64_t sequence = ++shared->sequence;
    const std::shared_ptr<ShopStore> store = shared->store;
    shared.reset();
    try {
        auto reading = store->run([change = std::move(change), params](StockStore& stockStore) {
            return stockStore.readChange(change, params);
        });
        std::vector<ListChange> changes = co_await std::move(reading);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto list = targets[i].lock();
            if (list && list->state() == StockList::State::Complete && list->loadSequence() < sequence)
                list->apply(std::move(changes[i]));
        }
    } catch (...) {
        if (store->goesOnAfter(std::current_exception()))
            co_return;
        const QString reason = errorText(std::current_exception());
        logLine(QStringLiteral("⚠️ Ligne d’un autre poste non suivie : ") + reason);
        if (auto owner = weak.lock())
            owner->failHeldLists(
                QCoreApplication::translate(
                    "StockLines", "une ligne enregistrée sur un autre poste n’a pas pu être lue : ") +
                reason);
    }
}

QCoro::Task<WriteOutcome> write(std::shared_ptr<StockLines::Shared> shared, LineWrite request) {
    // Every list held when the write is handed over gets what it changed; a list whose read is
    // handed over after the write reads it from the store and is left alone.
    auto targets = std::make_shared<std::vector<std::weak_ptr<StockList>>>();
    auto sequence = std::make_shared<std::uint64_t>(0);
    auto writing = shared->store->write(std::move(request), [shared, targets, sequence] {
        // Asked again when a server shop's write goes into its journal after all.
        targets->clear();
        std::vector<FetchParams> params;
        for (const auto& list : shared->heldLists()) {
            targets->push_back(list);
            params.push_back(list->params());
        }
        *sequence = ++shared->sequence;
        return params;
    });
    WriteOutcome outcome = co_await std::move(writing);
    for (std::size_t i = 0; i < targets->size(); ++i) {
        auto list = (*targets)[i].lock();
        if (list && list->state() == StockList::State::Complete && list->loadSequence() < *sequence)
            list->apply(std::move(outcome.changes[i]));
    }
    if (outcome.written)
        shared->labels->add(outcome.written->libelle);
    co_return std::move(outcome); // g++ 12 copies a named local in co_return
}
} // namespace

// Where the shop lives, from its record.
StockLines::StockLines(QString shopId) : StockLines(openShopStoreOfRecord(shopId)) {}

StockLines::StockLines(QString shopId, std::optional<QString> server)
    : StockLines(openShopStore(shopId, server)) {}

StockLines::StockLines(std::shared_ptr<ShopStore> store) : m_shared(std::make_shared<Shared>()) {
    m_shared->store = std::move(store);
    m_shared->store->watch([weak = std::weak_ptr<Shared>(m_shared)](
                               const StoreChange& change) { runDetached(followChange(weak, change)); },
                           [weak = std::weak_ptr<Shared>(m_shared)](const QString& reason) {
                               if (auto shared = weak.lock())
                                   shared->failHeldLists(reason);
                           });
}

StockLines::~StockLines() = default;

bool StockLines::isOnServer() const {
    return m_shared->store->isOnServer();
}

const std::shared_ptr<ShopStore>& StockLines::store() const {
    return m_shared->store;
}

const QString& StockLines::shopId() const {
    return m_shared->shopId();
}

std::shared_ptr<StockList> StockLines::list(FetchParams params) {
    params.shopId = m_shared->shopId();
    for (auto& list : m_shared->heldLists())
        if (list->params() == params)
            return list;
    auto list = std::make_shared<StockList>(std::move(params));
    m_shared->lists.push_back(list);
    runDetached(load(m_shared, list));
    return list;
}

QCoro::Task<> StockLines::reload(std::shared_ptr<StockList> list) {
    std::weak_ptr<StockList> weak = list;
    list.reset();
    auto loading = load(m_shared, std::move(weak));
    co_await std::move(loading);
}

namespace {
// An insert's line as stored.
QCoro::Task<Article> writeInsert(std::shared_ptr<StockLines::Shared> shared, LineWrite request) {
    auto writing = write(std::move(shared), std::move(request));
    WriteOutcome outcome = co_await std::move(writing);
    if (!outcome.written && outcome.deletedSince)
        co_return Article{}; // saved before and deleted since: not written again, no id
    if (!outcome.written)
        throw std::runtime_error(
            QCoreApplication::translate("StockLines", "la ligne enregistrée est introuvable dans la base")
                .toStdString());
    Article written = std::move(*outcome.written);
    co_return written;
}
} // namespace

QCoro::Task<Article> StockLines::insert(Article line, std::optional<QString> saveKey) {
    auto writing = writeInsert(m_shared, LineWrite{LineWrite::Insert, std::move(line), std::move(saveKey)});
    Article written = co_await std::move(writing);
    co_return written;
}

QCoro::Task<Article> StockLines::restoreDeleted(Article line) {
    line.id.reset();
    // A server shop's server notes the line given back by its save key.
    LineWrite request{LineWrite::Insert, std::move(line),
                      QString::fromLatin1(ServerHistory::kRestoredKeyPrefix) +
                          QUuid::createUuid().toString(QUuid::WithoutBraces)};
    request.restoresDeleted = true;
    auto writing = writeInsert(m_shared, std::move(request));
    Article written = co_await std::move(writing);
    co_return written;
}

QCoro::Task<Article> StockLines::update(Article line) {
    LineWrite request{LineWrite::Update, std::move(line), std::nullopt};
    auto writing = write(m_shared, std::move(request));
    WriteOutcome outcome = co_await std::move(writing);
    if (outcome.changedRows == 0 || !outcome.written)
        throw std::runtime_error(
            QCoreApplication::translate("StockLines", "la ligne n'existe plus dans la base").toStdString());
    Article written = std::move(*outcome.written);
    co_return written;
}

QCoro::Task<> StockLines::remove(std::int64_t id) {
    LineWrite request;
    request.kind = LineWrite::Delete;
    request.line.id = id;
    auto writing = write(m_shared, std::move(request));
    co_await std::move(writing);
}

QCoro::Task<std::size_t> StockLines::insertAll(std::vector<LineWrite> inserts,
                                               std::shared_ptr<InsertProgress> progress) {
    const std::shared_ptr<Shared> shared = m_shared;
    auto writing = shared->store->insertAll(std::move(inserts), std::move(progress));
    const std::size_t count = co_await std::move(writing);
    StoreChange whole;
    whole.shopId = shared->store->shopId();
    whole.everything = true;
    runDetached(followChange(shared, std::move(whole)));
    co_return count;
}

std::shared_ptr<const ShopLabels> StockLines::labels() {
    if (!std::exchange(m_shared->labelsAsked, true))
        runDetached(loadLabels(m_shared));
    return m_shared->labels;
}

QCoro::Task<std::optional<Article>> StockLines::labelStock(QString label) {
    FetchParams params;
    params.aggregate = true;
    params.groupBy = QStringList{QStringLiteral("libelle")};
    params.label = std::move(label);
    auto reading = m_shared->store->fetch(std::move(params));
    FetchedLines rows = co_await std::move(reading);
    std::optional<Article> row;
    if (!rows.lines.empty())
        row = std::move(rows.lines.front());
    co_return row;
}
