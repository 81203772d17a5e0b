#include "store/StockLines.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/ReleaseOffThread.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerNotifications.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <type_traits>
#include <utility>

struct StockLines::Shared {
    QString shopId;
    // The connection string of the shop's server; none for a shop kept in its own file.
    std::optional<QString> server;
    // While the shop is on a server: the writes announced there are followed.
    int subscription = 0;
    std::vector<std::weak_ptr<StockList>> lists;
    // Every job handed to the worker gets the next number: the worker runs them in that order.
    std::uint64_t sequence = 0;
    std::shared_ptr<ShopLabels> labels = std::make_shared<ShopLabels>();
    bool labelsAsked = false;
    // A shop kept in its own file: what SQLite says of changes other programs committed there
    // (PRAGMA data_version), last time it was asked, and whether it is being asked.
    QTimer* fileWatch = nullptr;
    std::optional<std::int64_t> fileVersion;
    bool checkingFile = false;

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
// Changes when another connection commits to the file (never for this connection's own writes).
// Asked without waiting: none while another program holds the file locked.
std::optional<std::int64_t> fileDataVersion(Connection& connection) {
    sqlite3_busy_timeout(connection.handle(), 0);
    sqlite3_stmt* statement = connection.prepare("PRAGMA data_version");
    std::optional<std::int64_t> value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    sqlite3_busy_timeout(connection.handle(), kBusyTimeoutMs);
    return value;
}

// Runs `work` with the shop's store, on the worker that owns the store's connection.
template <typename Work>
auto onStore(std::shared_ptr<StockLines::Shared> shared, Work work)
    -> QCoro::Task<std::invoke_result_t<Work, StockStore&>> {
    using Result = std::invoke_result_t<Work, StockStore&>;
    if (shared->server) {
        auto running =
            ServerWorker::instance().run([server = *shared->server, shopId = shared->shopId, work] {
                return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
                    ServerStore store(std::move(connection), shopId);
                    return work(store);
                });
            });
        Result result = co_await std::move(running);
        co_return result;
    }
    ConnectionPtr connection = co_await StockDatabase::instance().database(shared->shopId);
    auto running = DatabaseWorker::instance().run([connection, work] {
        SqliteStore store(connection);
        return work(store);
    });
    Result result = co_await std::move(running);
    co_return result;
}

QCoro::Task<> loadLabels(std::shared_ptr<StockLines::Shared> shared) {
    try {
        auto reading = onStore(shared, [](StockStore& store) { return store.labels(); });
        const std::vector<QString> labels = co_await std::move(reading);
        // Labels written while the read was on its way are kept.
        for (const QString& label : labels)
            shared->labels->add(label);
        shared->labels->markLoaded();
    } catch (...) {
        logLine(QStringLiteral("⚠️ Libellés de la boutique non lus : ") +
                errorText(std::current_exception()));
        shared->labels->fail();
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
        LoadedRows rows;
        if (shared->server) {
            // A server shop: listened to again if that stopped (what was missed is in the read),
            // then read on the server worker.
            ServerNotifications::listen(*shared->server);
            auto reading = ServerWorker::instance().run(
                [server = *shared->server, params, interruption, options]() mutable {
                    options.interruption = interruption.get();
                    return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
                        return LoadedRows::fromFetched(
                            ServerStore(std::move(connection), params.shopId).fetch(params, options));
                    });
                });
            rows = co_await std::move(reading);
        } else {
            const BuiltStatement built = buildFetchStatement(params);
            ConnectionPtr connection = co_await StockDatabase::instance().database(params.shopId);
            logLine(QStringLiteral("Directory: '") + Paths::supportDirectory() + QStringLiteral("'"));
            if (auto list = current())
                list->setLoadSequence(++shared->sequence); // the read is handed over now
            else
                co_return;
            auto work = DatabaseWorker::instance().run([connection, built, interruption, options]() mutable {
                options.interruption = interruption.get();
                // What the file held when the read began: changes made by others after it are seen.
                const std::optional<std::int64_t> version = fileDataVersion(*connection);
                return std::pair{version, LoadedRows::fromFetched(readArticles(*connection, built, options))};
            });
            auto [version, read] = co_await std::move(work);
            rows = std::move(read);
            if (!shared->fileVersion)
                shared->fileVersion = version;
        }
        auto list = current();
        if (!list) {
            const std::size_t count = rows.lines.size();
            releaseOffThread(std::move(rows), count);
            co_return; // discarded or loaded again meanwhile
        }
        if (rows.unreadable > 0)
            logLine(QStringLiteral("⚠️ Lignes illisibles ignorées : %1").arg(rows.unreadable));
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

// Lines another program wrote into the shop's file (a database browser, a script, another
// account's copy): SQLite tells that the file changed, not what, so every list and the labels are
// read again.
QCoro::Task<> checkFile(std::shared_ptr<StockLines::Shared> shared) {
    if (shared->checkingFile || shared->heldLists().empty() ||
        StockDatabase::instance().heldShopId() != shared->shopId)
        co_return; // nothing shown, or the file is not the open one
    shared->checkingFile = true;
    std::optional<std::int64_t> version;
    try {
        ConnectionPtr connection = co_await StockDatabase::instance().database(shared->shopId);
        auto asking = DatabaseWorker::instance().run([connection] { return fileDataVersion(*connection); });
        version = co_await std::move(asking);
    } catch (...) {
        // The file cannot be asked now (locked, being replaced): asked again next time.
    }
    shared->checkingFile = false;
    if (!version)
        co_return;
    const bool changed = shared->fileVersion && *shared->fileVersion != *version;
    shared->fileVersion = version;
    if (!changed)
        co_return;
    logLine(QStringLiteral("Le fichier de la boutique a été modifié par un autre programme : listes relues"));
    for (const auto& list : shared->heldLists())
        runDetached(load(shared, list));
    if (shared->labelsAsked)
        runDetached(loadLabels(shared));
}

// A write to the shop's server. A save whose answer is lost with the connection is sent once more
// on a new connection, with the same key: it is stored once.
QCoro::Task<WriteOutcome> writeToServer(QString server, QString shopId, LineWrite request,
                                        std::vector<FetchParams> params) {
    auto work = ServerWorker::instance().run([server, shopId, request = std::move(request), params] {
        try {
            return ServerStore(serverConnection(server), shopId).write(request, params);
        } catch (const ServerSilentError&) {
            throw; // said within the read limit, never after twice as long
        } catch (const ServerError&) {
            if (!request.clientKey)
                throw;
            // The connection may have gone with the answer: once more, on a working one.
            return ServerStore(serverConnection(server), shopId).write(request, params);
        }
    });
    co_return co_await std::move(work);
}

// A write another till (or this one) made on the server: each complete list takes what it changed,
// read in place, never by reading the list again.
QCoro::Task<> followServerChange(std::weak_ptr<StockLines::Shared> weak, ServerChange change) {
    auto shared = weak.lock();
    if (!shared || !change.concerns(shared->shopId))
        co_return;
    if (change.everything) {
        // Too many lines to follow one by one (a restore, a script): every list is read again.
        for (const auto& list : shared->heldLists())
            runDetached(load(shared, list));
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
    const QString server = *shared->server;
    shared.reset();
    try {
        auto reading = ServerWorker::instance().run([server, change = std::move(change), params] {
            return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
                return readServerChange(*connection, change, params);
            });
        });
        std::vector<ListChange> changes = co_await std::move(reading);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            auto list = targets[i].lock();
            if (list && list->state() == StockList::State::Complete && list->loadSequence() < sequence)
                list->apply(std::move(changes[i]));
        }
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        logLine(QStringLiteral("⚠️ Ligne d’un autre poste non suivie : ") + reason);
        if (auto owner = weak.lock())
            owner->failHeldLists(
                QStringLiteral("une ligne enregistrée sur un autre poste n’a pas pu être lue : ") + reason);
    }
}

QCoro::Task<WriteOutcome> write(std::shared_ptr<StockLines::Shared> shared, LineWrite request) {
    ConnectionPtr connection;
    if (!shared->server)
        connection = co_await StockDatabase::instance().database(shared->shopId);
    // Every list held now gets what the write changed; a list whose read is handed over after the
    // write reads it from the store and is left alone.
    std::vector<std::weak_ptr<StockList>> targets;
    std::vector<FetchParams> params;
    for (const auto& list : shared->heldLists()) {
        targets.push_back(list);
        params.push_back(list->params());
    }
    const std::uint64_t sequence = ++shared->sequence;
    WriteOutcome outcome;
    if (shared->server) {
        if (request.kind == LineWrite::Insert && !request.clientKey)
            request.clientKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto writing = writeToServer(*shared->server, shared->shopId, std::move(request), params);
        outcome = co_await std::move(writing);
    } else {
        auto work = DatabaseWorker::instance().run([connection, request = std::move(request), params] {
            return writeLine(*connection, request, params);
        });
        outcome = co_await std::move(work);
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        auto list = targets[i].lock();
        if (list && list->state() == StockList::State::Complete && list->loadSequence() < sequence)
            list->apply(std::move(outcome.changes[i]));
    }
    if (outcome.written)
        shared->labels->add(outcome.written->libelle);
    co_return std::move(outcome); // g++ 12 copies a named local in co_return
}
} // namespace

namespace {
std::optional<QString> serverOf(const QString& shopId) {
    if (const EntreprisePtr entreprise = AppState::instance().entreprise.value())
        for (const Boutique& shop : entreprise->boutiques)
            if (shop.id == shopId)
                return shop.serveur;
    return std::nullopt;
}
} // namespace

// Where the shop lives, from its record.
StockLines::StockLines(QString shopId) : StockLines(shopId, serverOf(shopId)) {}

StockLines::StockLines(QString shopId, std::optional<QString> server) : m_shared(std::make_shared<Shared>()) {
    m_shared->shopId = std::move(shopId);
    m_shared->server = std::move(server);
    if (!m_shared->server) {
        m_shared->fileWatch = new QTimer;
        m_shared->fileWatch->setInterval(kFileWatchMs);
        QObject::connect(m_shared->fileWatch, &QTimer::timeout, [weak = std::weak_ptr<Shared>(m_shared)] {
            if (auto shared = weak.lock())
                runDetached(checkFile(shared));
        });
        m_shared->fileWatch->start();
    }
    if (m_shared->server)
        m_shared->subscription = ServerNotifications::subscribe(
            *m_shared->server,
            [weak = std::weak_ptr<Shared>(m_shared)](const ServerChange& change) {
                runDetached(followServerChange(weak, change));
            },
            [weak = std::weak_ptr<Shared>(m_shared)](const QString& reason) {
                if (auto shared = weak.lock())
                    shared->failHeldLists(reason);
            });
}

bool StockLines::isOnServer() const {
    return m_shared->server.has_value();
}

StockLines::~StockLines() {
    delete m_shared->fileWatch;
    m_shared->fileWatch = nullptr;
    if (m_shared->subscription)
        ServerNotifications::unsubscribe(m_shared->subscription);
}

const QString& StockLines::shopId() const {
    return m_shared->shopId;
}

std::shared_ptr<StockList> StockLines::list(FetchParams params) {
    params.shopId = m_shared->shopId;
    for (auto& list : m_shared->heldLists())
        if (list->params() == params)
            return list;
    auto list = std::make_shared<StockList>(std::move(params));
    m_shared->lists.push_back(list);
    runDetached(load(m_shared, list));
    return list;
}

// The tasks are made in statements of their own, then awaited: g++ 12 destroys a temporary built
// inside a co_await expression twice.

QCoro::Task<> StockLines::reload(std::shared_ptr<StockList> list) {
    std::weak_ptr<StockList> weak = list;
    list.reset();
    auto loading = load(m_shared, std::move(weak));
    co_await std::move(loading);
}

QCoro::Task<Article> StockLines::insert(Article line, std::optional<QString> saveKey) {
    LineWrite request{LineWrite::Insert, std::move(line), std::move(saveKey)};
    auto writing = write(m_shared, std::move(request));
    WriteOutcome outcome = co_await std::move(writing);
    if (!outcome.written)
        throw std::runtime_error("la ligne enregistrée est introuvable dans la base");
    Article written = std::move(*outcome.written);
    co_return written;
}

QCoro::Task<Article> StockLines::update(Article line) {
    LineWrite request{LineWrite::Update, std::move(line), std::nullopt};
    auto writing = write(m_shared, std::move(request));
    WriteOutcome outcome = co_await std::move(writing);
    if (outcome.changedRows == 0 || !outcome.written)
        throw std::runtime_error("la ligne n'existe plus dans la base");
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

std::shared_ptr<const ShopLabels> StockLines::labels() {
    if (!std::exchange(m_shared->labelsAsked, true))
        runDetached(loadLabels(m_shared));
    return m_shared->labels;
}

QCoro::Task<std::optional<Article>> StockLines::labelStock(QString label) {
    FetchParams params;
    params.aggregate = true;
    params.groupBy = QStringList{QStringLiteral("libelle")};
    params.shopId = m_shared->shopId;
    params.label = std::move(label);
    auto reading = onStore(m_shared, [params](StockStore& store) { return store.fetch(params); });
    FetchedLines rows = co_await std::move(reading);
    std::optional<Article> row;
    if (!rows.lines.empty())
        row = std::move(rows.lines.front());
    co_return row;
}
