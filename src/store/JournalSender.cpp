#include "store/JournalSender.h"

#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/JournalReplay.h"
#include "db/ServerConnections.h"
#include "db/ServerRights.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// The senders of journals whose shop is not open, by shop (user-interface thread).
QHash<QString, std::shared_ptr<JournalSender>>& backgroundSenders() {
    static QHash<QString, std::shared_ptr<JournalSender>> senders;
    return senders;
}
// What waits for each of them to be done.
QHash<QString, std::vector<std::function<void()>>>& whenBackgroundSent() {
    static QHash<QString, std::vector<std::function<void()>>> callbacks;
    return callbacks;
}
} // namespace

void JournalSender::sendInBackground(const QString& shopId, const QString& server,
                                     std::function<void()> whenSent) {
    // Queued before looking for a running sender, so the callback is served whether that one or a
    // new one finishes the journal.
    if (whenSent)
        whenBackgroundSent()[shopId].push_back(std::move(whenSent));
    auto& senders = backgroundSenders();
    if (const auto running = senders.constFind(shopId); running != senders.constEnd()) {
        (*running)->sendNow();
        return;
    }
    Handlers handlers;
    // Called after each answered batch: with 250 writes and none added, it hears 150, 50, then 0,
    // and only the 0 goes on. It captures the shop id, not the sender, which would otherwise keep
    // itself alive.
    handlers.sent = [shopId](std::int64_t waiting) {
        if (waiting > 0)
            return;
        // take() empties the list first, so each callback runs once and may itself call
        // sendInBackground for this shop.
        for (const std::function<void()>& sent : whenBackgroundSent().take(shopId))
            sent();
        // Let go once the pass that said so has returned, unless another was asked for meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shopId] {
                auto& senders = backgroundSenders();
                if (const auto done = senders.constFind(shopId);
                    done != senders.constEnd() && !(*done)->isSending())
                    senders.remove(shopId);
            },
            Qt::QueuedConnection);
    };
    auto sender = make(shopId, server, std::move(handlers));
    // In the map before it starts: the pass keeps no strong pointer across its steps, so this one
    // keeps the sender alive.
    senders.insert(shopId, sender);
    sender->sendNow();
}

// The callbacks are dropped without being called. A job already handed to a worker still runs; the
// pass ends at its next check.
void JournalSender::stopInBackground(const QString& shopId) {
    backgroundSenders().remove(shopId);
    whenBackgroundSent().remove(shopId);
}

void JournalSender::stopAllInBackground() {
    backgroundSenders().clear();
    whenBackgroundSent().clear();
}

// A sender must be owned by a shared_ptr: sendAll and retryLater rely on weak_from_this, which is
// empty otherwise.
std::shared_ptr<JournalSender> JournalSender::make(QString shopId, QString server, Handlers handlers,
                                                   QString journalPath) {
    if (journalPath.isEmpty())
        journalPath = ShopJournal::filePath(shopId);
    return std::shared_ptr<JournalSender>(
        new JournalSender(std::move(shopId), std::move(server), std::move(handlers), std::move(journalPath)));
}

JournalSender::JournalSender(QString shopId, QString server, Handlers handlers, QString journalPath)
    : m_shopId(std::move(shopId)), m_server(std::move(server)), m_journalPath(std::move(journalPath)),
      m_handlers(std::move(handlers)) {}

void JournalSender::sendNow() {
    if (m_sending) {
        // The running pass may have read the journal before the newest write, so it is asked to
        // read it once more.
        m_again = true;
        return;
    }
    m_sending = true;
    runDetached(sendAll());
}

int JournalSender::jitteredPauseMs(int pauseMs, double draw) {
    return static_cast<int>(std::lround(pauseMs * (0.6 + 0.4 * std::clamp(draw, 0.0, 1.0))));
}

void JournalSender::retryLater(const QString& reason) {
    const int pause = jitteredPauseMs(m_pauseMs, QRandomGenerator::global()->generateDouble());
    m_pauseMs = std::min(m_pauseMs * 2, kLongestPauseMs);
    if (!m_retry) {
        // One next try at a time, however many passes failed (saves made offline each ask for one).
        m_retry = new QTimer(m_timers.get());
        m_retry->setSingleShot(true);
        std::weak_ptr<JournalSender> weak = weak_from_this();
        QObject::connect(m_retry, &QTimer::timeout, m_timers.get(), [weak] {
            if (auto self = weak.lock())
                self->sendNow();
        });
    }
    m_retry->start(pause);
    if (m_handlers.away)
        m_handlers.away(reason, pause);
}

namespace {
// How many writes one server job sends.
constexpr std::size_t kBatch = 100;

// The answers to a batch's first writes, up to a lost link (its reason).
struct BatchAnswers {
    std::vector<JournalAnswer> answers;
    std::map<std::int64_t, std::int64_t> serverIds; // with those the batch's inserts were given
    QString failure;
    QString withheld; // the shop is not given to the account: the batch's next writes wait
};

struct JournalState {
    std::vector<JournaledWrite> waiting;
    std::map<std::int64_t, std::int64_t> serverIds;
};
} // namespace

QCoro::Task<> JournalSender::sendAll() {
    // The sender may go while a step runs (its shop closed): each step's answer checks it is still
    // there. The tasks are made in statements of their own (see JobThread::run).
    std::weak_ptr<JournalSender> weak = weak_from_this();
    const QString shopId = m_shopId, server = m_server, path = m_journalPath;
    QString failure, withheld;
    bool again = true;
    while (again && failure.isEmpty() && withheld.isEmpty()) {
        try {
            auto reading = DatabaseWorker::instance().run([path] {
                ConnectionPtr journal = ShopJournal::open(path);
                return JournalState{ShopJournal::pending(*journal), ShopJournal::serverIds(*journal)};
            });
            const JournalState state = co_await std::move(reading);
            const std::vector<JournaledWrite>& waiting = state.waiting;
            std::map<std::int64_t, std::int64_t> serverIds = state.serverIds;
            if (weak.expired())
                co_return;
            weak.lock()->m_again = false;
            if (waiting.empty()) {
                // Nothing to send: does the server answer?
                auto asking = ServerWorker::instance().run([server] {
                    try {
                        withServerConnection(server, [](const std::shared_ptr<ServerConnection>& connection) {
                            connection->execute("SELECT 1");
                            return 0;
                        });
                        return QString();
                    } catch (...) {
                        return errorText(std::current_exception());
                    }
                });
                failure = co_await std::move(asking);
                const std::shared_ptr<JournalSender> self = weak.lock();
                if (!self)
                    co_return;
                if (failure.isEmpty()) {
                    self->m_pauseMs = kFirstPauseMs;
                    if (self->m_handlers.sent)
                        self->m_handlers.sent(0);
                }
            }
            // A batch of writes a server job (each write in its own transaction), then their answers
            // recorded in one journal transaction: an answer recorded late is no risk, a write
            // sent again being taken once.
            for (std::size_t from = 0; from < waiting.size() && failure.isEmpty() && withheld.isEmpty();
                 from += kBatch) {
                const std::vector<JournaledWrite> batch(
                    waiting.begin() + static_cast<std::ptrdiff_t>(from),
                    waiting.begin() + static_cast<std::ptrdiff_t>(std::min(waiting.size(), from + kBatch)));
                auto sending = ServerWorker::instance().run([server, shopId, batch, serverIds] {
                    BatchAnswers answers;
                    answers.serverIds = serverIds;
                    try {
                        for (const JournaledWrite& journaled : batch) {
                            JournalAnswer answer = withServerConnection(
                                server, [&](const std::shared_ptr<ServerConnection>& connection) {
                                    return sendJournaledWrite(*connection, shopId, journaled,
                                                              answers.serverIds);
                                });
                            if (answer.storedId && ShopJournal::isOfflineId(journaled.write.line.id))
                                answers.serverIds[*journaled.write.line.id] = *answer.storedId;
                            answers.answers.push_back(std::move(answer));
                        }
                    } catch (const ShopWithheldError& notGiven) {
                        answers.withheld = QString::fromUtf8(notGiven.what());
                    } catch (...) {
                        answers.failure = errorText(std::current_exception());
                    }
                    return answers;
                });
                const BatchAnswers answers = co_await std::move(sending);
                failure = answers.failure;
                withheld = answers.withheld;
                serverIds = answers.serverIds;
                auto recording = DatabaseWorker::instance().run([path, batch, answers] {
                    ConnectionPtr journal = ShopJournal::open(path);
                    return inTransaction(*journal, "BEGIN IMMEDIATE", [&] {
                        for (std::size_t i = 0; i < answers.answers.size(); ++i) {
                            const JournalAnswer& answer = answers.answers[i];
                            if (answer.refused)
                                ShopJournal::setAside(*journal, *answer.refused);
                            else
                                ShopJournal::confirm(*journal, batch[i].key);
                            if (answer.storedId && ShopJournal::isOfflineId(batch[i].write.line.id))
                                ShopJournal::recordServerId(*journal, *batch[i].write.line.id,
                                                            *answer.storedId);
                        }
                        return ShopJournal::pendingCount(*journal);
                    });
                });
                const std::int64_t stillWaiting = co_await std::move(recording);
                const std::shared_ptr<JournalSender> self = weak.lock();
                if (!self)
                    co_return;
                if (!answers.answers.empty())
                    self->m_pauseMs = kFirstPauseMs; // the server answers
                if (self->m_handlers.answered && !answers.answers.empty()) {
                    std::vector<std::int64_t> lines;
                    auto touched = [&](std::optional<std::int64_t> id) {
                        if (!id)
                            return;
                        lines.push_back(*id);
                        if (const auto onServer = answers.serverIds.find(*id);
                            onServer != answers.serverIds.end())
                            lines.push_back(onServer->second);
                    };
                    for (std::size_t i = 0; i < answers.answers.size(); ++i) {
                        touched(batch[i].write.line.id);
                        if (batch[i].before)
                            touched(batch[i].before->id);
                        if (answers.answers[i].storedId)
                            lines.push_back(*answers.answers[i].storedId);
                    }
                    self->m_handlers.answered(lines);
                }
                for (const JournalAnswer& answer : answers.answers)
                    if (answer.refused && self->m_handlers.setAside)
                        self->m_handlers.setAside(*answer.refused);
                if (self->m_handlers.sent && !answers.answers.empty())
                    self->m_handlers.sent(stillWaiting);
            }
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        const std::shared_ptr<JournalSender> self = weak.lock();
        if (!self)
            co_return;
        again = self->m_again;
    }
    const std::shared_ptr<JournalSender> self = weak.lock();
    if (!self)
        co_return;
    self->m_sending = false;
    self->m_again = false;
    if (!withheld.isEmpty()) {
        if (self->m_withheld)
            self->m_withheld(withheld);
    } else if (!failure.isEmpty()) {
        self->retryLater(failure);
    }
}
