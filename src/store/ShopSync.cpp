#include "store/ShopSync.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/ServerChanges.h"
#include "db/ServerConnections.h"
#include "db/ServerDirectory.h"
#include "db/ServerLabelSums.h"
#include "db/ServerNotifications.h"
#include "db/ServerQueries.h"
#include "db/ServerRights.h"
#include "db/StockStore.h"
#include "store/HistorySettings.h"
#include "store/JournalSender.h"
#include "store/ServerShops.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

int ShopSync::copyPieceLines = ShopSync::kCopyPieceLines;
int ShopSync::s_wholeCopiesRead = 0;
std::function<QCoro::Task<>(std::size_t)> ShopSync::afterCopyPiece;

namespace {
// The syncs of the shops open on this till, by shop (user-interface thread).
std::map<QString, std::weak_ptr<ShopSync>>& openSyncs() {
    // Weak pointers, so that being listed here does not keep a closed shop's sync alive.
    static std::map<QString, std::weak_ptr<ShopSync>> syncs;
    return syncs;
}

// Up to this many changed lines, the lists take them one by one; beyond, they are read again.
constexpr std::size_t kLinesToldOneByOne = 50;
} // namespace

// The object has to belong to a shared_ptr: its coroutines and handlers get their weak pointers
// from weak_from_this. An empty path stands for the shop's usual journal.
std::shared_ptr<ShopSync> ShopSync::make(QString shopId, QString server, QString journalPath) {
    if (journalPath.isEmpty())
        journalPath = ShopJournal::filePath(shopId);
    return std::shared_ptr<ShopSync>(
        new ShopSync(std::move(shopId), std::move(server), std::move(journalPath)));
}

ShopSync::ShopSync(QString shopId, QString server, QString journalPath)
    : m_shopId(std::move(shopId)), m_server(std::move(server)), m_journalPath(std::move(journalPath)) {}

ShopSync::~ShopSync() {
    if (m_subscription)
        ServerNotifications::unsubscribe(m_subscription);
    // The own entry has already expired when the destructor runs. One that is still alive belongs
    // to a newer sync of the same shop and has to stay.
    if (const auto mine = openSyncs().find(m_shopId); mine != openSyncs().end() && mine->second.expired())
        openSyncs().erase(mine);
}

// Gives null when the shop has no sync or when its sync is already gone.
std::shared_ptr<ShopSync> ShopSync::openFor(const QString& shopId) {
    const auto found = openSyncs().find(shopId);
    return found == openSyncs().end() ? nullptr : found->second.lock();
}

void ShopSync::start(ChangeHandler changed) {
    if (std::exchange(m_started, true))
        return;
    m_changed = std::move(changed);
    std::weak_ptr<ShopSync> weak = weak_from_this();
    openSyncs()[m_shopId] = weak;
    // Listening starts before the copy reads what changed: nothing announced meanwhile is missed.
    m_subscription = ServerNotifications::subscribe(
        m_server,
        [weak, shopId = m_shopId](const StoreChange& change) {
            if (!change.concerns(shopId))
                return;
            if (auto sync = weak.lock())
                sync->follow(change);
        },
        [weak](const QString& reason) {
            if (auto sync = weak.lock())
                sync->goAway(reason);
        },
        [weak](const QString& account) {
            if (auto sync = weak.lock())
                sync->accessChanged(account);
        });
    // The copy has to take what changed since it was last read: never up to date before.
    m_copyWhole = true;
    runDetached(begin());
}

// Reads what the journal knows, then opens the way for copying and sending. A journal that cannot
// be read is logged and does not stop the start: m_copyFilled then keeps its value, and a copy not
// known to be filled is read whole.
QCoro::Task<> ShopSync::begin() {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    struct Known {
        ShopJournal::Waiting waiting;
        bool copyFilled = false;
    };
    try {
        auto reading = DatabaseWorker::instance().run([path = m_journalPath] {
            ConnectionPtr journal = ShopJournal::open(path);
            return Known{ShopJournal::waiting(*journal), ShopJournal::copyFilled(*journal)};
        });
        const Known known = co_await std::move(reading);
        const std::shared_ptr<ShopSync> self = weak.lock();
        if (!self)
            co_return;
        // Set before showWaiting, whose refresh already chooses the phase from it.
        self->m_copyFilled = known.copyFilled;
        self->showWaiting(known.waiting);
    } catch (...) {
        logLine(QStringLiteral("⚠️ Journal de la boutique non lu : ") +
                errorText(std::current_exception()));
    }
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    // Writes left from the last time are sent; the copy takes what changed meanwhile (and what was
    // announced while the journal was read).
    self->m_journalRead = true;
    StoreChange whole;
    whole.everything = true;
    self->follow(whole);
    // The sender is made at its first use, so nothing is started here when no write waits.
    if (self->m_state.value().waiting > 0)
        self->sender().sendNow();
}

// Reads count, ids and labels again from the journal instead of adjusting them in memory, so the
// state shown cannot drift from the file. On failure the former figures stay.
QCoro::Task<> ShopSync::readWaiting() {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    try {
        auto reading = DatabaseWorker::instance().run(
            [path = m_journalPath] { return ShopJournal::waiting(*ShopJournal::open(path)); });
        const ShopJournal::Waiting waiting = co_await std::move(reading);
        if (const std::shared_ptr<ShopSync> self = weak.lock())
            self->showWaiting(waiting);
    } catch (...) {
        logLine(QStringLiteral("⚠️ Journal de la boutique non lu : ") +
                errorText(std::current_exception()));
    }
}

void ShopSync::showWaiting(const ShopJournal::Waiting& waiting) {
    auto lines = std::make_shared<WaitingLines>();
    lines->ids.insert(waiting.ids.begin(), waiting.ids.end());
    for (const QString& label : waiting.labels)
        lines->labels.insert(label);
    SyncState state = m_state.value();
    state.waiting = waiting.count;
    state.toReview = waiting.toReview;
    state.lines = std::move(lines);
    const bool withheld = !state.refusal.isEmpty();
    m_state.set(std::move(state));
    refresh();
    if (withheld)
        reportToServer(waiting.count);
}

// Derives the phase from the flags, the first match winning. With three writes waiting and the
// server away it is ServerAway; with the server back and the copy filled it is Sending, even while
// lines are being copied; CatchingUp shows once no write waits. The reason is kept for as long as
// the server is away.
void ShopSync::refresh() {
    SyncState state = m_state.value();
    using Phase = SyncState::Phase;
    if (m_away)
        state.phase = Phase::ServerAway;
    else if (!m_copyFilled)
        state.phase = Phase::FirstCopy;
    else if (state.waiting > 0)
        state.phase = Phase::Sending;
    else if (m_copying || m_copyWhole || !m_copyIds.empty())
        state.phase = Phase::CatchingUp;
    else
        state.phase = Phase::UpToDate;
    state.copyComplete = m_copyFilled;
    if (!m_away)
        state.reason.clear();
    m_state.set(std::move(state));
}

// Notes the absence without waking the sender. The sender's own handler uses this one, since
// goAway would make it ask again at once after each failure.
void ShopSync::markAway(const QString& reason) {
    m_away = true;
    SyncState state = m_state.value();
    state.reason = reason;
    m_state.set(std::move(state));
    refresh();
}

// For an absence noticed by a read or by the subscription. The log gets one line per absence,
// while the reason shown follows the latest failure.
void ShopSync::goAway(const QString& reason) {
    if (!m_away)
        logLine(QStringLiteral("📴 Serveur injoignable, la boutique est tenue sur ce poste : ") + reason);
    markAway(reason);
    sender().sendNow(); // asks again, after a pause of at most five seconds
}

// Does nothing unless the server was away, so it can be called after each successful send. The
// flag falls before follow is called, because copyNow refuses to start while it is up.
void ShopSync::serverAnswers() {
    if (!std::exchange(m_away, false))
        return;
    logLine(QStringLiteral("📶 Serveur de nouveau joignable : ") + m_shopId);
    // Listened to again, then what changed meanwhile is read: nothing falls between.
    ServerNotifications::listen(m_server);
    StoreChange whole;
    whole.everything = true;
    follow(whole);
    refresh();
}

QCoro::Task<> ShopSync::written() {
    // A shop not given to the account: the write waits in the journal until it is given again.
    if (m_state.value().refusal.isEmpty())
        sender().sendNow();
    auto reading = readWaiting();
    co_await std::move(reading);
}

// For a write that did not come through the lists, such as a settled one: they are told to read
// everything again, since nothing has given them the change.
void ShopSync::writtenElsewhere() {
    tellEverything();
    runDetached(written());
}

void ShopSync::retryNow() {
    sender().sendNow();
}

void ShopSync::answered(const std::vector<std::int64_t>& lines) {
    runDetached(readWaiting());
    // A line saved on this till now goes by the server's id (or left the copy, refused): the lists
    // drop the offline one. The others are read again from the server: the copy kept this till's
    // version of them while the writes waited.
    std::vector<std::int64_t> onServer;
    for (const std::int64_t id : lines) {
        if (ShopJournal::isOfflineId(id)) {
            StoreChange gone;
            gone.shopId = m_shopId;
            gone.id = id;
            tell(gone);
        } else {
            m_copyIds.insert(id);
            onServer.push_back(id);
        }
    }
    // While the copy is read whole (a million lines take seconds), the lists take them from the
    // copy at once, a sale saved offline under the server's id already: they are read from the
    // server once the copy is in.
    if (m_readingWhole && !onServer.empty())
        runDetached(tellFromCopy(std::move(onServer)));
    copyNow();
}

QCoro::Task<> ShopSync::tellFromCopy(std::vector<std::int64_t> ids) {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    std::map<std::int64_t, QString> labels;
    try {
        auto reading = DatabaseWorker::instance().run(
            [path = m_journalPath, ids] { return ShopJournal::copiedLabels(*ShopJournal::open(path), ids); });
        labels = co_await std::move(reading);
    } catch (...) {
        logLine(QStringLiteral("⚠️ Copie de la boutique non lue : ") +
                errorText(std::current_exception()));
        co_return;
    }
    if (const std::shared_ptr<ShopSync> self = weak.lock())
        self->tellLines(ids, {}, labels);
}

// Without a handler, as before start, the change is dropped.
void ShopSync::tell(const StoreChange& change) {
    if (m_changed)
        m_changed(change);
}

void ShopSync::tellEverything() {
    StoreChange everything;
    everything.shopId = m_shopId;
    everything.everything = true;
    tell(everything);
}

// Notes work and lets copyNow decide when it is done. The ids form a set, so a line announced
// three times before the next read is read once. An id of 0 names no line and adds nothing.
void ShopSync::follow(const StoreChange& change) {
    if (change.everything)
        m_copyWhole = true;
    else if (change.id)
        m_copyIds.insert(change.id);
    copyNow();
    refresh();
}

void ShopSync::copyNow() {
    // Not before the journal says whether the copy was ever filled: the whole shop would be read
    // for nothing.
    if (!m_copying && !m_away && m_journalRead && (m_copyWhole || !m_copyIds.empty()))
        runDetached(keepCopy());
}

QCoro::Task<> ShopSync::keepCopy() {
    // The till may leave the shop meanwhile: the copy is then left as it stands (each step checks).
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    m_copying = true;
    refresh();
    while (true) {
        std::shared_ptr<ShopSync> self = weak.lock();
        if (!self)
            co_return;
        if ((!self->m_copyWhole && self->m_copyIds.empty()) || self->m_away)
            break;
        const bool whole = std::exchange(self->m_copyWhole, false);
        // Announcements heard from now on are read after this read: the copy takes them next.
        std::vector<std::int64_t> ids;
        if (!whole) {
            ids.assign(self->m_copyIds.begin(), self->m_copyIds.end());
            self->m_copyIds.clear();
        }
        self.reset();
        std::exception_ptr away;
        QString fault;
        try {
            if (whole) {
                auto catching = weak.lock()->catchUp();
                co_await std::move(catching);
            } else {
                auto reading = weak.lock()->readLines(ids);
                co_await std::move(reading);
            }
        } catch (const ServerAwayError&) {
            away = std::current_exception();
        } catch (...) {
            fault = errorText(std::current_exception());
            logLine(QStringLiteral("⚠️ Copie de la boutique non tenue à jour : ") + fault);
        }
        self = weak.lock();
        if (!self)
            co_return;
        // Said in the window, never only in the log; what was to be read is read again at the next
        // change the server announces.
        if (!away && self->m_state.value().copyFault != fault) {
            SyncState state = self->m_state.value();
            state.copyFault = fault;
            self->m_state.set(std::move(state));
        }
        if (!fault.isEmpty()) {
            self->m_copyWhole = self->m_copyWhole || whole;
            self->m_copyIds.insert(ids.begin(), ids.end());
            break;
        }
        if (away) {
            // Read again once the server answers.
            self->m_copyWhole = self->m_copyWhole || whole;
            self->m_copyIds.insert(ids.begin(), ids.end());
            self->goAway(errorText(away));
            break;
        }
    }
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    self->m_copying = false;
    self->refresh();
    if (!self->m_away)
        self->reportToServer(self->m_state.value().waiting);
}

QCoro::Task<> ShopSync::sayIfRemoved() {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    auto asking = ServerWorker::instance().run([server = m_server, shopId = m_shopId] {
        return withServerConnection(server, [&](const std::shared_ptr<ServerConnection>& connection) {
            return removedShopNote(*connection, shopId);
        });
    });
    QString note;
    try {
        note = co_await std::move(asking);
    } catch (const ServerError&) {
        co_return; // said at the next catching up
    }
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self || note.isEmpty())
        co_return;
    SyncState state = self->m_state.value();
    state.removal = note;
    self->m_state.set(std::move(state));
}

QCoro::Task<> ShopSync::catchUp() {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    const QString server = m_server, shopId = m_shopId, path = m_journalPath;
    bool copyFilled = m_copyFilled;
    {
        auto asking = askRights();
        co_await std::move(asking);
        const std::shared_ptr<ShopSync> self = weak.lock();
        if (!self)
            co_return;
        copyFilled = copyFilled && !std::exchange(self->m_readWhole, false);
    }
    if (copyFilled) {
        auto pointing = DatabaseWorker::instance().run(
            [path] { return ShopJournal::serverPoint(*ShopJournal::open(path)); });
        const std::optional<std::int64_t> since = co_await std::move(pointing);
        if (since) {
            auto reading = ServerWorker::instance().run([server, shopId, since] {
                return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                    return readServerChangesSince(*connection, shopId, *since);
                });
            });
            const ServerChanges::Changes changes = co_await std::move(reading);
            if (!changes.everything) {
                struct Taken {
                    bool taken = false;
                    std::map<std::int64_t, QString> formerLabels;
                };
                auto taking = DatabaseWorker::instance().run([path, changes] {
                    ConnectionPtr journal = ShopJournal::open(path);
                    std::vector<std::int64_t> ids = changes.deleted;
                    for (const Article& line : changes.lines)
                        ids.push_back(*line.id);
                    Taken taken;
                    if (changes.deleted.size() + changes.lines.size() <= kLinesToldOneByOne)
                        taken.formerLabels = ShopJournal::copiedLabels(*journal, ids);
                    taken.taken = ShopJournal::takeServerChanges(*journal, changes.deleted, changes.lines,
                                                                 changes.point, changes.transfers);
                    return taken;
                });
                const Taken taken = co_await std::move(taking);
                const std::shared_ptr<ShopSync> self = weak.lock();
                if (!self || !taken.taken)
                    co_return;
                // A transfer's line comes with its mark, which only a whole read of a list takes.
                if (changes.deleted.size() + changes.lines.size() > kLinesToldOneByOne ||
                    !changes.transfers.empty())
                    self->tellEverything();
                else
                    self->tellLines(changes.deleted, changes.lines, taken.formerLabels);
                co_return;
            }
        }
    }
    // Said until the copy is in, whatever ends the read (the server away, the till leaving).
    struct ReadingWhole {
        std::weak_ptr<ShopSync> sync;
        explicit ReadingWhole(std::weak_ptr<ShopSync> of) : sync(std::move(of)) {
            if (const std::shared_ptr<ShopSync> self = sync.lock())
                self->m_readingWhole = true;
        }
        ~ReadingWhole() {
            if (const std::shared_ptr<ShopSync> self = sync.lock())
                self->m_readingWhole = false;
        }
        ReadingWhole(const ReadingWhole&) = delete;
        ReadingWhole& operator=(const ReadingWhole&) = delete;
    };
    const ReadingWhole readingWhole(weak);
    ++s_wholeCopiesRead;
    QElapsedTimer timer;
    timer.start();
    if (!copyFilled) {
        // The labels first, in one statement: the form proposes them, and asks about none of them
        // as a new article, while the lines are on their way.
        auto naming = weak.lock()->nameLabels();
        co_await std::move(naming);
        if (weak.expired())
            co_return;
    }
    auto pointing = ServerWorker::instance().run([server] {
        return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
            return ServerChanges::currentPoint(*connection);
        });
    });
    const std::int64_t point = co_await std::move(pointing);
    // A piece at a time: the other shops' reads and writes pass between the pieces. A line changed
    // meanwhile is announced, and taken after this read. Each piece goes into the journal's file
    // while the next is read, in a short job of its own: the till's saves and the lists' reads pass
    // between them too, and the last step copies the lines within the file.
    auto beginning = DatabaseWorker::instance().run([path] {
        ShopJournal::beginStagedCopy(*ShopJournal::open(path));
        return true;
    });
    std::optional<QCoro::Task<bool>> staging(std::move(beginning));
    std::size_t count = 0;
    std::vector<TransferMark> transfers;
    for (std::int64_t after = std::numeric_limits<std::int64_t>::min();;) {
        auto reading = ServerWorker::instance().run([server, shopId, after, pieceLines = copyPieceLines] {
            return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                return readServerLinesAfter(*connection, shopId, after, pieceLines);
            });
        });
        FetchedLines piece = co_await std::move(reading);
        QCoro::Task<bool> staged = std::move(*staging);
        staging.reset();
        co_await std::move(staged);
        if (weak.expired())
            co_return;
        if (piece.lines.empty())
            break;
        after = piece.lines.back().id.value_or(after);
        const bool last = piece.lines.size() < static_cast<std::size_t>(copyPieceLines);
        count += piece.lines.size();
        transfers.insert(transfers.end(), std::make_move_iterator(piece.transfers.begin()),
                         std::make_move_iterator(piece.transfers.end()));
        auto putting = DatabaseWorker::instance().run([path, lines = std::move(piece.lines)] {
            ShopJournal::stageCopyPiece(*ShopJournal::open(path), lines);
            return true;
        });
        staging.emplace(std::move(putting));
        if (last)
            break;
        if (afterCopyPiece) {
            auto holding = afterCopyPiece(count);
            co_await std::move(holding);
            if (weak.expired())
                co_return;
        }
    }
    if (staging) {
        QCoro::Task<bool> staged = std::move(*staging);
        staging.reset();
        co_await std::move(staged);
    }
    const qint64 readMs = timer.elapsed();
    auto copying = DatabaseWorker::instance().run([path, count, point, transfers = std::move(transfers)] {
        return ShopJournal::replaceCopyWithStaged(*ShopJournal::open(path), count, point, transfers);
    });
    co_await std::move(copying);
    logLine(QStringLiteral("📥 Copie de la boutique lue du serveur : %1 lignes (lecture %2 ms, copie %3 ms)")
                .arg(count)
                .arg(readMs)
                .arg(timer.elapsed() - readMs));
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    self->m_copyFilled = true;
    self->refresh();
    self->tellEverything();
}

QCoro::Task<> ShopSync::askRights() {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    // Said in the window: a till whose account can change or empty every shop's tables, or one this
    // shop is not given to (its lists would read empty, its writes be refused).
    struct Rights {
        bool owner = false;
        QString refusal;
        QString account;
        QString removal; // the shop removed from the server
        bool ownersAccount = false;
    };
    auto asking = ServerWorker::instance().run([server = m_server, shopId = m_shopId, name = shownName()] {
        return withServerConnectionOrAway(server, [&](const std::shared_ptr<ServerConnection>& connection) {
            Rights rights{connection->ownerRights, {}, {}, {}, connection->ownersAccount};
            rights.account = connection->account();
            if (!ServerRights::shopGiven(*connection, shopId))
                rights.refusal = ServerRights::notGivenText(name);
            else
                rights.removal = removedShopNote(*connection, shopId);
            return rights;
        });
    });
    const Rights rights = co_await std::move(asking);
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    SyncState state = self->m_state.value();
    const bool givenAgain = !state.refusal.isEmpty() && rights.refusal.isEmpty();
    if (!state.refusal.isEmpty() || !rights.refusal.isEmpty())
        logLine(
            QStringLiteral("🔑 Droits du poste sur la boutique %1 : %2")
                .arg(self->m_shopId, rights.refusal.isEmpty() ? QStringLiteral("donnée") : rights.refusal));
    state.ownerRights = rights.owner;
    state.ownersAccount = rights.ownersAccount;
    state.refusal = rights.refusal;
    state.removal = rights.removal;
    self->m_account = rights.account;
    self->m_state.set(std::move(state));
    if (givenAgain) {
        // What the account could not see is read now, and what waited is sent.
        self->m_readWhole = true;
        self->m_copyWhole = true;
        self->sender().sendNow();
    }
}

void ShopSync::accessChanged(const QString& account) {
    if (!m_account.isEmpty() && account != m_account && account != QLatin1String("*"))
        return;
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    runDetached([](std::weak_ptr<ShopSync> weak) -> QCoro::Task<> {
        try {
            std::shared_ptr<ShopSync> self = weak.lock();
            if (!self)
                co_return;
            auto asking = self->askRights();
            self.reset(); // the till may leave the shop meanwhile
            co_await std::move(asking);
        } catch (...) {
            logLine(QStringLiteral("⚠️ Droits du poste non relus : ") +
                    errorText(std::current_exception()));
        }
        if (const std::shared_ptr<ShopSync> self = weak.lock()) {
            self->copyNow();
            self->refresh();
        }
    }(weak));
}

void ShopSync::withheld(const QString& reason) {
    logLine(QStringLiteral("🔑 Écriture gardée sur ce poste : ") + reason);
    SyncState state = m_state.value();
    state.refusal = ServerRights::notGivenText(shownName());
    m_state.set(std::move(state));
    serverAnswers();
    runDetached(readWaiting());
}

QString ShopSync::shownName() const {
    if (const EntreprisePtr company = AppState::instance().entreprise.value())
        for (const Boutique& shop : company->boutiques)
            if (shop.id == m_shopId && !shop.nom.isEmpty())
                return shop.nom;
    return m_shopId;
}

void ShopSync::reportToServer(std::int64_t waiting) {
    // Once the writes that waited are all sent, the owner's page says so at once; otherwise what the
    // till says can wait: a sale costs no extra trip to the server.
    // While the shop is not given to the account, its writes pile up on the till: each new count is
    // said at once (the owner sees what the till still holds), the link being otherwise idle.
    const bool drained = waiting == 0 && m_reportedWaiting > 0;
    const bool withheldCount = !m_state.value().refusal.isEmpty() && waiting != m_reportedWaiting;
    if (m_reporting ||
        (!drained && !withheldCount && m_lastReport.isValid() && m_lastReport.elapsed() < kReportPauseMs))
        return;
    m_reporting = true;
    m_lastReport.start();
    m_reportedWaiting = waiting;
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    ServerDirectory::TillReport report{m_shopId, HistorySettings::tillName(), waiting,
                                       m_state.value().toReview};
    runDetached([](std::weak_ptr<ShopSync> weak, QString server,
                   ServerDirectory::TillReport report) -> QCoro::Task<> {
        QString failure;
        try {
            auto reporting = ServerWorker::instance().run([server, report] {
                return withServerConnection(server, [&](const std::shared_ptr<ServerConnection>& connection) {
                    ServerDirectory::report(*connection, report);
                    return 0;
                });
            });
            co_await std::move(reporting);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        const std::shared_ptr<ShopSync> self = weak.lock();
        if (!self)
            co_return;
        self->m_reporting = false;
        if (!failure.isEmpty() && !std::exchange(self->m_reportFailed, true))
            logLine(QStringLiteral("⚠️ État du poste non transmis au serveur : ") + failure);
        // A count that changed while this one was on its way is said in turn.
        if (failure.isEmpty() && !self->m_state.value().refusal.isEmpty() &&
            self->m_state.value().waiting != self->m_reportedWaiting)
            self->reportToServer(self->m_state.value().waiting);
    }(weak, m_server, std::move(report)));
}

QCoro::Task<> ShopSync::nameLabels() {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    const QString server = m_server, shopId = m_shopId, path = m_journalPath;
    std::vector<QString> labels;
    try {
        auto reading = ServerWorker::instance().run([server, shopId] {
            return withServerConnectionOrAway(server,
                                              [&](const std::shared_ptr<ServerConnection>& connection) {
                                                  return ServerLabelSums::labelsOf(*connection, shopId);
                                              });
        });
        labels = co_await std::move(reading);
        auto keeping = DatabaseWorker::instance().run(
            [path, labels] { return ShopJournal::keepServerLabels(*ShopJournal::open(path), labels); });
        const bool kept = co_await std::move(keeping);
        if (!kept)
            co_return; // the copy was filled meanwhile
    } catch (const ServerAwayError&) {
        throw;
    } catch (...) {
        // The lines are read all the same: their labels come with them.
        logLine(QStringLiteral("⚠️ Libellés de la boutique non lus du serveur : ") +
                errorText(std::current_exception()));
        co_return;
    }
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    StoreChange named;
    named.shopId = shopId;
    named.labels = std::move(labels);
    named.labelsOnly = true;
    self->tell(named);
}

QCoro::Task<> ShopSync::readLines(std::vector<std::int64_t> ids) {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    const QString shopId = m_shopId, path = m_journalPath;
    auto reading = ServerWorker::instance().run([server = m_server, shopId, ids] {
        return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
            return readServerLinesWithIds(*connection, shopId, ids);
        });
    });
    const FetchedLines read = co_await std::move(reading);
    auto copying = DatabaseWorker::instance().run([path, ids, read] {
        ConnectionPtr journal = ShopJournal::open(path);
        std::map<std::int64_t, QString> formerLabels = ShopJournal::copiedLabels(*journal, ids);
        ShopJournal::followServerLines(*journal, ids, read.lines, read.transfers);
        return formerLabels;
    });
    const std::map<std::int64_t, QString> formerLabels = co_await std::move(copying);
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    // A transfer's line comes with its mark, which only a whole read of a list takes.
    if (!read.transfers.empty())
        self->tellEverything();
    else
        self->tellLines(ids, read.lines, formerLabels);
}

void ShopSync::tellLines(const std::vector<std::int64_t>& ids, const std::vector<Article>& lines,
                         const std::map<std::int64_t, QString>& formerLabels) {
    // Each line with the labels it had and has: the sums of both are read again.
    std::map<std::int64_t, std::vector<QString>> labels;
    // Adds a label once per line, so a line whose label did not change carries it a single time.
    auto touch = [&](std::int64_t id, const QString& label) {
        std::vector<QString>& touched = labels[id];
        if (std::find(touched.begin(), touched.end(), label) == touched.end())
            touched.push_back(label);
    };
    // The bare lookup creates an empty entry: an id with neither a line nor a former label is
    // still told.
    for (const std::int64_t id : ids)
        labels[id];
    for (const Article& line : lines)
        touch(*line.id, line.libelle);
    for (const auto& [id, former] : formerLabels)
        touch(id, former);
    for (auto& [id, touched] : labels) {
        StoreChange change;
        change.shopId = m_shopId;
        change.id = id;
        change.labels = std::move(touched);
        tell(change);
    }
}

JournalSender& ShopSync::sender() {
    if (m_sender)
        return *m_sender;
    JournalSender::stopInBackground(m_shopId); // this one sends the whole journal from now on
    std::weak_ptr<ShopSync> weak = weak_from_this();
    JournalSender::Handlers handlers;
    handlers.sent = [weak](std::int64_t waiting) {
        if (auto sync = weak.lock()) {
            runDetached(sync->readWaiting());
            sync->serverAnswers();
            sync->refresh();
            sync->reportToServer(waiting);
        }
    };
    handlers.answered = [weak](const std::vector<std::int64_t>& lines) {
        if (auto sync = weak.lock())
            sync->answered(lines);
    };
    handlers.setAside = [weak](const WriteToReview&) {
        if (auto sync = weak.lock()) {
            runDetached(sync->readWaiting());
            runDetached(sync->sayIfRemoved());
        }
    };
    // The sender asks again on its own after its pause.
    handlers.away = [weak](const QString& reason, int) {
        if (auto sync = weak.lock())
            sync->markAway(reason);
    };
    m_sender = JournalSender::make(m_shopId, m_server, std::move(handlers), m_journalPath);
    m_sender->onWithheld([weak](const QString& reason) {
        if (auto sync = weak.lock())
            sync->withheld(reason);
    });
    return *m_sender;
}

QCoro::Task<std::vector<WriteToReview>> ShopSync::toReview() {
    auto reading = DatabaseWorker::instance().run(
        [path = m_journalPath] { return ShopJournal::toReview(*ShopJournal::open(path)); });
    std::vector<WriteToReview> writes = co_await std::move(reading);
    co_return std::move(writes);
}

// Ends the review of a write by dropping it or by journaling it anew against the line the server
// holds. The job tells whether something was journaled, which decides between sending and merely
// counting again.
QCoro::Task<> ShopSync::settle(WriteToReview reviewed, bool keepIt) {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    auto settling = DatabaseWorker::instance().run([path = m_journalPath, reviewed, keepIt] {
        ConnectionPtr journal = ShopJournal::open(path);
        // One transaction for both halves: the reviewed write is forgotten and its replacement
        // journaled together, so a throw in between does not lose it. BEGIN IMMEDIATE takes
        // SQLite's write lock at the start rather than at the first change.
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
                // With 12 on the server and 5 counted here, the line goes to 17. The builtin
                // returns true when the sum does not fit, and the throw comes before anything has
                // been journaled.
                if (__builtin_add_overflow(before->quantite, write.line.quantite, &added.quantite))
                    throw std::runtime_error(QCoreApplication::translate(
                                                 "ShopSync",
                                                 "les deux quantités ensemble dépassent ce qu’une ligne peut "
                                                 "tenir : abandonnez l’une d’elles")
                                                 .toStdString());
                write = {LineWrite::Update, added, std::nullopt};
            } else if (write.kind != LineWrite::Insert && !before) {
                if (write.kind == LineWrite::Delete)
                    return false; // gone on the server as well
                // A change of a line deleted on the server: the line comes back as a new one.
                write.kind = LineWrite::Insert;
            }
            if (write.kind == LineWrite::Insert) {
                // Saved again as a new line of this till, shown at once.
                write.line.id.reset();
                // A new key makes this a save of its own; under the reviewed write's key it could
                // pass for a repeat of that one.
                write.clientKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
                ShopJournal::journalInsert(*journal, "main", write);
                return true;
            }
            // Over the line the server holds now, in the copy too.
            write.line.id = before->id;
            // `before` has a value at this point: inserts have returned above, and a change or
            // deletion without a server line became an insert or returned.
            ShopJournal::append(*journal, write, before);
            writeLineInTransaction(*journal, write, {});
            return true;
        });
    });
    const bool journaled = co_await std::move(settling);
    const std::shared_ptr<ShopSync> self = weak.lock();
    if (!self)
        co_return;
    if (journaled)
        self->writtenElsewhere();
    else
        runDetached(self->readWaiting());
}

QCoro::Task<std::size_t> ShopSync::insertAll(std::vector<LineWrite> inserts,
                                             std::shared_ptr<InsertProgress> progress) {
    const std::weak_ptr<ShopSync> weak = weak_from_this();
    // Each insert carries its save key: sent again after a broken link, nothing is stored twice.
    auto writing = ServerWorker::instance().run(
        [server = m_server, shopId = m_shopId, inserts = std::move(inserts), progress] {
            return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                return ServerStore(std::move(connection), shopId).insertAll(inserts, progress.get());
            });
        });
    const std::size_t count = co_await std::move(writing);
    // Into the copy before the lists read it again.
    if (const std::shared_ptr<ShopSync> self = weak.lock(); self && self->m_copyFilled && !self->m_copying) {
        self->m_copying = true;
        std::exception_ptr failure;
        try {
            auto catching = self->catchUp();
            co_await std::move(catching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (const std::shared_ptr<ShopSync> still = weak.lock()) {
            still->m_copying = false;
            if (failure)
                still->follow(StoreChange{QString(), 0, {}, true});
            else
                still->copyNow();
            still->refresh();
        }
    } else if (self) {
        self->follow(StoreChange{QString(), 0, {}, true});
    }
    co_return count;
}
