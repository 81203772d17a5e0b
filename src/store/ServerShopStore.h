#pragma once

#include "core/Observable.h"
#include "db/ShopJournal.h"
#include "store/OfflineState.h"
#include "store/ShopStore.h"

#include <set>

class JournalSender;
class QObject;

// A shop kept on a PostgreSQL server beside the other shops there, on the server worker. The
// writes of every till are announced by the server and told to `watch`.
//
// The till keeps a journal of the shop (ShopJournal) with a copy of its lines, kept up to date
// from the announcements; read whole once, then only what changed since its point (ServerChanges)
// when it opens again, comes back online or hears that many lines changed. When the server cannot
// be reached, the lists read the copy and saves go into the journal and the copy at once, even
// before the copy was first read whole (it then holds only this till's waiting writes). When the server
// cannot be reached, the lists read the copy and saves go into the journal and the copy at once; the journal
// is sent in the background until the server takes every write (JournalSender), then the copy is read again
// from the server and the lists with it.
class ServerShopStore final : public ShopStore {
  public:
    // How long after the shop opens the copy is read from the server, behind the first lists
    // (tests change it).
    static constexpr int kCopyDelayMs = 3000;
    static int copyDelayMs;
    // The copy is read this many lines per job of the server worker (tests change it).
    static constexpr int kCopyPieceLines = 10'000;
    static int copyPieceLines;
    // How many times a till's copy was read whole from a server, in this process: once per shop
    // and till, and again only when the server cannot say what changed (the tests and the bench
    // read it).
    static int wholeCopiesRead() { return s_wholeCopiesRead; }

    // `journalPath`: the journal's file (ShopJournal::filePath of the shop when empty).
    ServerShopStore(QString shopId, QString server, QString journalPath = {});
    ~ServerShopStore() override;

    bool isOnServer() const override { return true; }
    const QString& server() const { return m_server; }
    QCoro::Task<LoadedRows> load(FetchParams params, ReadOptions options, HandedOver handedOver) override;
    // An insert gets its save key here when it has none: sent again after a lost answer, it is
    // stored once. With the server away, the write goes into the journal.
    QCoro::Task<WriteOutcome> write(LineWrite request,
                                    std::function<std::vector<FetchParams>()> lists) override;
    // Straight to the server, never into the journal: a file brought in is all on the server or
    // not at all. Throws ServerAwayError when the server cannot be reached.
    QCoro::Task<std::size_t> insertAll(std::vector<LineWrite> inserts) override;
    void watch(ChangeHandler changed, LostHandler lost) override;
    bool goesOnAfter(const std::exception_ptr& failure) override;

    // The store of `shopId` the lists of this till use now, if any.
    static std::shared_ptr<ServerShopStore> openFor(const QString& shopId);
    // A write went into the journal by another road (a transfer's line): it is sent now, the lists
    // read it when they show the copy, and once the server took it the copy is read again from it.
    void journalWrittenElsewhere();

    Observable<OfflineState>& offlineState() { return m_state; }
    // Sends the journal now (or asks the server whether it answers again).
    void retryNow();
    // The writes the server refused, oldest first.
    QCoro::Task<std::vector<WriteToReview>> toReview();
    // The user keeps a refused write (sent again over what the server holds now) or drops it.
    QCoro::Task<> settle(WriteToReview reviewed, bool keep);

  protected:
    QCoro::Task<Runner> runner() override;

  private:
    QCoro::Task<> knowJournal();
    void goOffline(const QString& reason);
    // The server went away while the lists showed it: they are read again from the copy.
    void turnToCopy(const QString& reason);
    QCoro::Task<> listeningLost(QString reason, LostHandler lost);
    // Whether the till goes on from its copy after `away` (a ServerAwayError): always once the copy
    // was read whole; before, unless the connection cannot work as it is set up (a password or an
    // account refused, a database unknown), which the lists and the save then say.
    bool worksFromCopyAfter(const std::exception_ptr& away);
    void sent(std::int64_t waiting);
    QCoro::Task<> readWaiting();
    // A write this till made on the server goes into the copy at once (its announcement follows).
    void copyOwnWrite(const LineWrite& request, const WriteOutcome& outcome);
    // The copy follows the server: the whole shop, or the announced lines.
    void followInCopy(const StoreChange& change);
    QCoro::Task<> keepCopy();
    std::shared_ptr<ServerShopStore> self();
    JournalSender& sender();

    QString m_server;
    QString m_journalPath;
    int m_subscription = 0;
    Observable<OfflineState> m_state;
    ChangeHandler m_changed;
    std::shared_ptr<JournalSender> m_sender;
    bool m_journalKnown = false;
    bool m_copyFilled = false;
    bool m_setUpFault = false; // the last failure to reach the server was one of its set-up
    int m_journalWrites = 0;   // journal writes handed over and not yet done
    // What the copy has still to take from the server.
    bool m_copyWhole = false;
    bool m_comingBack = false;       // the whole copy is read to come back online
    bool m_copyAfterSending = false; // the whole copy is read once the journal is sent
    std::set<std::int64_t> m_copyIds;
    bool m_copying = false;
    std::unique_ptr<QObject> m_timers;
    static int s_wholeCopiesRead;
};
