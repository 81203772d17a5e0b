#include "store/ServerShopStore.h"

#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/ServerChanges.h"
#include "db/ServerConnections.h"
#include "db/ServerNotifications.h"
#include "db/ServerQueries.h"
#include "store/JournalSender.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <limits>
#include <map>

namespace {
// `state` with what the journal says waits.
OfflineState withWaiting(OfflineState state, const ShopJournal::Waiting& waiting) {
    auto lines = std::make_shared<WaitingLines>();
    lines->ids.insert(waiting.ids.begin(), waiting.ids.end());
    for (const QString& label : waiting.labels)
        lines->labels.insert(label);
    state.waiting = waiting.count;
    state.toReview = waiting.toReview;
    state.lines = std::move(lines);
    return state;
}
} // namespace

int ServerShopStore::copyDelayMs = ServerShopStore::kCopyDelayMs;
int ServerShopStore::copyPieceLines = ServerShopStore::kCopyPieceLines;
int ServerShopStore::s_wholeCopiesRead = 0;

ServerShopStore::ServerShopStore(QString shopId, QString server, QString journalPath)
    : ShopStore(std::move(shopId)), m_server(std::move(server)), m_journalPath(std::move(journalPath)),
      m_timers(std::make_unique<QObject>()) {
    if (m_journalPath.isEmpty())
        m_journalPath = ShopJournal::filePath(this->shopId());
}

namespace {
// The stores whose shop is open on this till, by shop (user-interface thread).
std::map<QString, std::weak_ptr<ServerShopStore>>& openStores() {
    static std::map<QString, std::weak_ptr<ServerShopStore>> stores;
    return stores;
}
} // namespace

ServerShopStore::~ServerShopStore() {
    if (m_subscription)
        ServerNotifications::unsubscribe(m_subscription);
    if (const auto mine = openStores().find(shopId()); mine != openStores().end() && mine->second.expired())
        openStores().erase(mine);
}

QCoro::Task<std::size_t> ServerShopStore::insertAll(std::vector<LineWrite> inserts) {
    const std::shared_ptr<ServerShopStore> keep = self();
    // Each insert carries its save key: sent again after a broken link, nothing is stored twice.
    auto writing =
        ServerWorker::instance().run([server = m_server, shopId = shopId(), inserts = std::move(inserts)] {
            return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                return ServerStore(std::move(connection), shopId).insertAll(inserts);
            });
        });
    const std::size_t count = co_await std::move(writing);
    co_return count;
}

std::shared_ptr<ServerShopStore> ServerShopStore::self() {
    return std::static_pointer_cast<ServerShopStore>(shared_from_this());
}

QCoro::Task<ShopStore::Runner> ServerShopStore::runner() {
    if (!m_journalKnown) {
        auto knowing = knowJournal();
        co_await std::move(knowing);
    }
    if (m_state.value().offline) {
        co_return Runner{&DatabaseWorker::instance(), [path = m_journalPath](const Job& job, bool) {
                             SqliteStore store(ShopJournal::open(path));
                             job(store);
                         }};
    }
    co_return Runner{
        &ServerWorker::instance(), [server = m_server, shopId = shopId()](const Job& job, bool repeatable) {
            if (!repeatable) {
                std::shared_ptr<ServerConnection> connection;
                try {
                    connection = serverConnection(server);
                    ServerStore store(connection, shopId);
                    job(store);
                } catch (const ServerError& failure) {
                    if (connection && connection->isUsable())
                        throw;
                    throw ServerAwayError(failure.what(), failure.sqlState());
                }
                return;
            }
            withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                ServerStore store(std::move(connection), shopId);
                job(store);
                return 0;
            });
        }};
}

QCoro::Task<> ServerShopStore::knowJournal() {
    const std::shared_ptr<ServerShopStore> keep = self();
    struct Known {
        ShopJournal::Waiting waiting;
        bool copyFilled = false;
    };
    auto reading = DatabaseWorker::instance().run([path = m_journalPath] {
        ConnectionPtr journal = ShopJournal::open(path);
        return Known{ShopJournal::waiting(*journal), ShopJournal::copyFilled(*journal)};
    });
    const Known known = co_await std::move(reading);
    if (m_journalKnown)
        co_return;
    m_journalKnown = true;
    m_copyFilled = known.copyFilled;
    OfflineState state = withWaiting(m_state.value(), known.waiting);
    // Writes left from the last time (the server away then, or the program stopped before they were
    // sent): the lists read the copy, which holds them, until the server took them.
    if (state.waiting > 0)
        state.offline = true;
    m_state.set(std::move(state));
    if (m_state.value().offline) {
        sender().sendNow();
    } else {
        // The copy, read behind the first lists.
        std::weak_ptr<ServerShopStore> weak = self();
        QTimer::singleShot(copyDelayMs, m_timers.get(), [weak] {
            if (auto store = weak.lock()) {
                StoreChange whole;
                whole.everything = true;
                store->followInCopy(whole);
            }
        });
    }
}

void ServerShopStore::goOffline(const QString& reason) {
    if (m_state.value().offline)
        return;
    logLine(QStringLiteral("📴 Serveur injoignable, la boutique est tenue sur ce poste : ") + reason);
    OfflineState state = m_state.value();
    state.offline = true;
    state.reason = reason;
    state.copyIncomplete = !m_copyFilled;
    m_state.set(std::move(state));
    sender().sendNow(); // asks again, after a growing pause
}

void ServerShopStore::turnToCopy(const QString& reason) {
    if (m_state.value().offline)
        return; // already from the copy
    goOffline(reason);
    if (m_changed) {
        StoreChange everything;
        everything.shopId = shopId();
        everything.everything = true;
        m_changed(everything);
    }
}

QCoro::Task<> ServerShopStore::listeningLost(QString reason, LostHandler lost) {
    const std::shared_ptr<ServerShopStore> keep = self();
    if (!m_journalKnown) {
        auto knowing = knowJournal();
        co_await std::move(knowing);
    }
    // The till goes on from its copy, even one not read whole yet: it sells. Not on a connection
    // that cannot work as it is set up (the lists say why): asked once more to know which.
    if (!m_copyFilled) {
        // Whether the connection fails for its set-up (none when it works).
        auto asking = ServerWorker::instance().run([server = m_server]() -> std::optional<bool> {
            try {
                withServerConnectionOrAway(server, [](const std::shared_ptr<ServerConnection>& connection) {
                    connection->execute("SELECT 1");
                    return 0;
                });
                return std::nullopt;
            } catch (const ServerError& failure) {
                return failure.isSetUpFault();
            }
        });
        const std::optional<bool> setUpFault = co_await std::move(asking);
        if (setUpFault)
            m_setUpFault = *setUpFault;
    }
    if (m_copyFilled || !m_setUpFault)
        turnToCopy(reason);
    else
        lost(reason);
}

bool ServerShopStore::worksFromCopyAfter(const std::exception_ptr& away) {
    try {
        std::rethrow_exception(away);
    } catch (const ServerAwayError& failure) {
        m_setUpFault = failure.isSetUpFault();
    } catch (...) {
    }
    return m_copyFilled || !m_setUpFault;
}

bool ServerShopStore::goesOnAfter(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ServerAwayError& away) {
        if (!worksFromCopyAfter(failure))
            return false;
        turnToCopy(QString::fromUtf8(away.what()));
        return true;
    } catch (...) {
        return false;
    }
}

void ServerShopStore::retryNow() {
    sender().sendNow();
}

std::shared_ptr<ServerShopStore> ServerShopStore::openFor(const QString& shopId) {
    const auto found = openStores().find(shopId);
    return found == openStores().end() ? nullptr : found->second.lock();
}

void ServerShopStore::journalWrittenElsewhere() {
    // The copy holds the line under its offline id until the server took it.
    m_copyAfterSending = true;
    runDetached(readWaiting());
    if (m_state.value().offline && m_changed) {
        StoreChange everything;
        everything.shopId = shopId();
        everything.everything = true;
        m_changed(everything);
    }
    sender().sendNow();
}

QCoro::Task<LoadedRows> ServerShopStore::load(FetchParams params, ReadOptions options,
                                              HandedOver handedOver) {
    const std::shared_ptr<ServerShopStore> keep = self();
    // Listened to again if that stopped: what was missed meanwhile is in the read. (From the
    // copy, the server is asked again by the journal's sender only.)
    if (m_journalKnown && !m_state.value().offline)
        ServerNotifications::listen(m_server);
    std::exception_ptr away;
    try {
        auto reading = ShopStore::load(params, options, handedOver);
        LoadedRows rows = co_await std::move(reading);
        co_return std::move(rows);
    } catch (const ServerAwayError&) {
        away = std::current_exception();
    }
    // From the copy, even one not read whole yet (the state says so): the till sells meanwhile.
    if (!worksFromCopyAfter(away))
        std::rethrow_exception(away);
    goOffline(errorText(away));
    auto reading = ShopStore::load(std::move(params), std::move(options), std::move(handedOver));
    LoadedRows rows = co_await std::move(reading);
    co_return std::move(rows);
}

QCoro::Task<WriteOutcome> ServerShopStore::write(LineWrite request,
                                                 std::function<std::vector<FetchParams>()> lists) {
    const std::shared_ptr<ServerShopStore> keep = self();
    if (request.kind == LineWrite::Insert && !request.clientKey)
        request.clientKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!m_journalKnown) {
        auto knowing = knowJournal();
        co_await std::move(knowing);
    }
    // A line saved offline may still be shown by its offline id after the server gave it its own
    // (the lists not read again yet): the server is written by its own id. One the server has not
    // taken yet is written after it, through the journal.
    bool afterWaitingWrites = false;
    std::optional<std::int64_t> serverId;
    if (request.kind != LineWrite::Insert && ShopJournal::isOfflineId(request.line.id)) {
        auto resolving = DatabaseWorker::instance().run([path = m_journalPath, id = *request.line.id] {
            return ShopJournal::serverIdOf(*ShopJournal::open(path), id);
        });
        serverId = co_await std::move(resolving);
        afterWaitingWrites = !serverId;
    }
    if (!m_state.value().offline && !afterWaitingWrites) {
        if (serverId)
            request.line.id = serverId;
        std::exception_ptr away;
        try {
            auto writing = ShopStore::write(request, lists);
            WriteOutcome outcome = co_await std::move(writing);
            copyOwnWrite(request, outcome);
            co_return std::move(outcome);
        } catch (const ServerAwayError&) {
            away = std::current_exception();
        }
        if (!worksFromCopyAfter(away))
            std::rethrow_exception(away); // the save fails and keeps its fields
        // The write may have reached the server before the link broke: sent again from the
        // journal, it is taken once (its key, or the line as it was before).
        goOffline(errorText(away));
    }
    // Into the journal and the copy, in the order of the writes.
    auto params = std::make_shared<std::vector<FetchParams>>();
    if (lists)
        *params = lists();
    ++m_journalWrites;
    std::exception_ptr failure;
    WriteOutcome outcome;
    try {
        auto writing = DatabaseWorker::instance().run([path = m_journalPath, request, params] {
            return ShopJournal::writeOffline(*ShopJournal::open(path), request, *params);
        });
        outcome = co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    --m_journalWrites;
    auto reading = readWaiting();
    co_await std::move(reading);
    if (failure)
        std::rethrow_exception(failure);
    // Sent now if the server answers (it may have come back since the last try).
    sender().sendNow();
    co_return std::move(outcome);
}

void ServerShopStore::copyOwnWrite(const LineWrite& request, const WriteOutcome& outcome) {
    if (!m_copyFilled)
        return;
    std::vector<std::int64_t> ids;
    std::vector<Article> lines;
    if (request.kind == LineWrite::Delete && request.line.id)
        ids.push_back(*request.line.id);
    else if (outcome.written && outcome.written->id) {
        ids.push_back(*outcome.written->id);
        lines.push_back(*outcome.written);
    }
    // Handed to the database worker now: before any write journaled after this one.
    runDetached([](QString path, std::vector<std::int64_t> ids, std::vector<Article> lines) -> QCoro::Task<> {
        try {
            auto copying = DatabaseWorker::instance().run([path, ids, lines] {
                return ShopJournal::followServerLines(*ShopJournal::open(path), ids, lines);
            });
            co_await std::move(copying);
        } catch (...) {
            logLine(QStringLiteral("⚠️ Copie de la boutique non tenue à jour : ") +
                    errorText(std::current_exception()));
        }
    }(m_journalPath, std::move(ids), std::move(lines)));
}

QCoro::Task<> ServerShopStore::readWaiting() {
    const std::shared_ptr<ServerShopStore> keep = self();
    try {
        auto reading = DatabaseWorker::instance().run(
            [path = m_journalPath] { return ShopJournal::waiting(*ShopJournal::open(path)); });
        const ShopJournal::Waiting waiting = co_await std::move(reading);
        m_state.set(withWaiting(m_state.value(), waiting));
    } catch (...) {
        logLine(QStringLiteral("⚠️ Journal de la boutique non lu : ") +
                errorText(std::current_exception()));
    }
}

void ServerShopStore::sent(std::int64_t waiting) {
    runDetached(readWaiting());
    if (waiting == 0 && !m_state.value().offline && std::exchange(m_copyAfterSending, false)) {
        StoreChange whole;
        whole.everything = true;
        followInCopy(whole);
    }
    if (waiting == 0 && m_state.value().offline && m_journalWrites == 0) {
        // The server took everything: the copy is read again from it, then the lists.
        m_comingBack = true;
        StoreChange whole;
        whole.everything = true;
        followInCopy(whole);
    }
}

void ServerShopStore::followInCopy(const StoreChange& change) {
    if (change.everything)
        m_copyWhole = true;
    else if (change.id)
        m_copyIds.insert(change.id);
    if (!m_copying)
        runDetached(keepCopy());
}

QCoro::Task<> ServerShopStore::keepCopy() {
    // The till may leave the shop meanwhile: the copy is then left as it stands (each step checks).
    const std::weak_ptr<ServerShopStore> weak = self();
    m_copying = true;
    while (m_copyWhole || !m_copyIds.empty()) {
        const bool whole = std::exchange(m_copyWhole, false);
        const bool comingBack = whole && std::exchange(m_comingBack, false);
        // Announcements heard from now on are read after this read: the copy takes them next.
        const std::vector<std::int64_t> ids =
            whole ? std::vector<std::int64_t>{}
                  : std::vector<std::int64_t>(m_copyIds.begin(), m_copyIds.end());
        m_copyIds.clear();
        bool replaced = false;
        bool away = false;
        try {
            std::vector<Article> lines;
            // From the copy's point on, what changed since is enough; without one the whole shop is
            // read, and the point taken before it.
            bool caughtUp = false;
            std::optional<std::int64_t> point;
            if (whole && m_copyFilled) {
                auto pointing = DatabaseWorker::instance().run(
                    [path = m_journalPath] { return ShopJournal::serverPoint(*ShopJournal::open(path)); });
                const std::optional<std::int64_t> since = co_await std::move(pointing);
                if (weak.expired())
                    co_return;
                if (since) {
                    auto reading =
                        ServerWorker::instance().run([server = m_server, shopId = shopId(), since] {
                            return withServerConnectionOrAway(
                                server, [&](std::shared_ptr<ServerConnection> connection) {
                                    return readServerChangesSince(*connection, shopId, *since);
                                });
                        });
                    ServerChanges::Changes changes = co_await std::move(reading);
                    if (weak.expired())
                        co_return;
                    if (!changes.everything) {
                        auto taking = DatabaseWorker::instance().run([path = m_journalPath, changes] {
                            return ShopJournal::takeServerChanges(*ShopJournal::open(path), changes.deleted,
                                                                  changes.lines, changes.point);
                        });
                        replaced = co_await std::move(taking);
                        if (weak.expired())
                            co_return;
                        caughtUp = true;
                    }
                }
            }
            if (whole && !caughtUp) {
                ++s_wholeCopiesRead;
                auto pointing = ServerWorker::instance().run([server = m_server] {
                    return withServerConnectionOrAway(server,
                                                      [&](std::shared_ptr<ServerConnection> connection) {
                                                          return ServerChanges::currentPoint(*connection);
                                                      });
                });
                point = co_await std::move(pointing);
                if (weak.expired())
                    co_return;
                // A piece at a time: the tills' saves and reads pass between the pieces. A line
                // changed meanwhile is announced, and taken after this read.
                for (std::int64_t after = std::numeric_limits<std::int64_t>::min();;) {
                    auto reading = ServerWorker::instance().run(
                        [server = m_server, shopId = shopId(), after, pieceLines = copyPieceLines] {
                            return withServerConnectionOrAway(
                                server, [&](std::shared_ptr<ServerConnection> connection) {
                                    return readServerLinesAfter(*connection, shopId, after, pieceLines).lines;
                                });
                        });
                    std::vector<Article> piece = co_await std::move(reading);
                    if (weak.expired())
                        co_return;
                    if (piece.empty())
                        break;
                    after = piece.back().id.value_or(after);
                    const bool last = piece.size() < static_cast<std::size_t>(copyPieceLines);
                    lines.insert(lines.end(), std::make_move_iterator(piece.begin()),
                                 std::make_move_iterator(piece.end()));
                    if (last)
                        break;
                }
            } else if (!whole) {
                auto reading = ServerWorker::instance().run([server = m_server, shopId = shopId(), ids] {
                    return withServerConnectionOrAway(
                        server, [&](std::shared_ptr<ServerConnection> connection) {
                            std::vector<Article> lines;
                            FetchParams params;
                            params.shopId = shopId;
                            for (const std::int64_t id : ids) {
                                params.id = id;
                                for (Article& line :
                                     readServerLines(*connection, buildServerFetchStatement(params)).lines)
                                    lines.push_back(std::move(line));
                            }
                            return lines;
                        });
                });
                lines = co_await std::move(reading);
                if (weak.expired())
                    co_return;
            }
            if (!caughtUp) {
                auto copying = DatabaseWorker::instance().run(
                    [path = m_journalPath, whole, ids, point, lines = std::move(lines)] {
                        ConnectionPtr journal = ShopJournal::open(path);
                        return whole ? ShopJournal::replaceCopy(*journal, lines, point)
                                     : ShopJournal::followServerLines(*journal, ids, lines);
                    });
                replaced = co_await std::move(copying);
                if (weak.expired())
                    co_return;
            }
            if (whole && replaced) {
                m_copyFilled = true;
                if (m_state.value().copyIncomplete) {
                    OfflineState state = m_state.value();
                    state.copyIncomplete = false;
                    m_state.set(std::move(state));
                }
            }
        } catch (const ServerAwayError& failure) {
            if (weak.expired())
                co_return;
            // Read again once the server answers (at the latest when the till comes back to it).
            away = true;
            m_copyWhole = m_copyWhole || whole;
            m_copyIds.insert(ids.begin(), ids.end());
            if (comingBack)
                goOffline(QString::fromUtf8(failure.what()));
        } catch (...) {
            logLine(QStringLiteral("⚠️ Copie de la boutique non tenue à jour : ") +
                    errorText(std::current_exception()));
            if (weak.expired())
                co_return;
        }
        if (comingBack) {
            if (replaced && m_journalWrites == 0 && m_state.value().offline) {
                logLine(
                    QStringLiteral("📶 Serveur de nouveau joignable : toutes les opérations en attente sont "
                                   "enregistrées"));
                OfflineState state = m_state.value();
                state.offline = false;
                state.reason.clear();
                m_state.set(std::move(state));
                // The lists are read from the server again: the other tills' lines, the marks gone.
                if (m_changed) {
                    StoreChange everything;
                    everything.shopId = shopId();
                    everything.everything = true;
                    m_changed(everything);
                }
            } else if (!replaced && m_state.value().offline) {
                sender().sendNow(); // a write came meanwhile: sent first
            }
        }
        if (away)
            break;
    }
    m_copying = false;
}

JournalSender& ServerShopStore::sender() {
    if (m_sender)
        return *m_sender;
    JournalSender::stopInBackground(shopId()); // this one sends the whole journal from now on
    std::weak_ptr<ServerShopStore> weak = self();
    m_sender = JournalSender::make(shopId(), m_server,
                                   {[weak](std::int64_t waiting) {
                                        if (auto store = weak.lock())
                                            store->sent(waiting);
                                    },
                                    [weak](const WriteToReview&) {
                                        if (auto store = weak.lock())
                                            runDetached(store->readWaiting());
                                    },
                                    [weak](const QString& reason, int) {
                                        auto store = weak.lock();
                                        if (!store)
                                            return;
                                        OfflineState state = store->m_state.value();
                                        state.reason = reason;
                                        store->m_state.set(std::move(state));
                                    }},
                                   m_journalPath);
    return *m_sender;
}

void ServerShopStore::watch(ChangeHandler changed, LostHandler lost) {
    m_changed = changed;
    std::weak_ptr<ServerShopStore> weak = self();
    openStores()[shopId()] = weak;
    m_subscription = ServerNotifications::subscribe(
        m_server,
        [weak, shopId = shopId(), changed = std::move(changed)](const StoreChange& change) {
            if (!change.concerns(shopId))
                return;
            if (auto store = weak.lock(); store && !store->m_state.value().offline)
                store->followInCopy(change);
            changed(change);
        },
        [weak, lost = std::move(lost)](const QString& reason) {
            if (auto store = weak.lock())
                runDetached(store->listeningLost(reason, lost));
        });
}

QCoro::Task<std::vector<WriteToReview>> ServerShopStore::toReview() {
    const std::shared_ptr<ServerShopStore> keep = self();
    auto reading = DatabaseWorker::instance().run(
        [path = m_journalPath] { return ShopJournal::toReview(*ShopJournal::open(path)); });
    std::vector<WriteToReview> writes = co_await std::move(reading);
    co_return std::move(writes);
}

QCoro::Task<> ServerShopStore::settle(WriteToReview reviewed, bool keepIt) {
    const std::shared_ptr<ServerShopStore> keep = self();
    auto settling = DatabaseWorker::instance().run([path = m_journalPath, reviewed, keepIt] {
        ConnectionPtr journal = ShopJournal::open(path);
        return inTransaction(*journal, "BEGIN IMMEDIATE", [&] {
            ShopJournal::forgetReviewed(*journal, reviewed.journaled.key);
            if (!keepIt || reviewed.unreadable)
                return false; // an unreadable write can only be dropped
            LineWrite write = reviewed.journaled.write;
            std::optional<Article> before = reviewed.onServer;
            if (write.kind == LineWrite::Insert && write.line.type == EntryLine && before &&
                before->type == EntryLine) {
                // Another till gave the label its inventory line meanwhile: this till's quantity
                // goes onto that line, which keeps its label, price and minimum.
                Article added = *before;
                if (__builtin_add_overflow(before->quantite, write.line.quantite, &added.quantite))
                    throw std::runtime_error(QCoreApplication::translate(
                                                 "ServerShopStore",
                                                 "les deux quantités ensemble dépassent ce qu’une ligne peut "
                                                 "tenir : abandonnez l’une d’elles")
                                                 .toStdString());
                ShopJournal::append(*journal, {LineWrite::Update, added, std::nullopt}, before);
                return true;
            }
            if (write.kind != LineWrite::Insert && !before) {
                if (write.kind == LineWrite::Delete)
                    return false; // gone on the server as well
                // A change of a line deleted on the server: the line comes back as a new one.
                write.kind = LineWrite::Insert;
                write.line.id.reset();
            }
            if (write.kind == LineWrite::Insert)
                write.clientKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
            ShopJournal::append(*journal, write, before);
            return true;
        });
    });
    const bool journaled = co_await std::move(settling);
    if (journaled) {
        if (!m_state.value().offline) {
            OfflineState state = m_state.value();
            state.offline = true;
            m_state.set(std::move(state));
        }
        sender().sendNow();
    } else if (!m_state.value().offline) {
        // The copy and the lists as the server holds them, without the dropped write.
        m_comingBack = true;
        OfflineState state = m_state.value();
        state.offline = true;
        m_state.set(std::move(state));
        sender().sendNow();
    }
    auto reading = readWaiting();
    co_await std::move(reading);
}
