#pragma once

#include "core/Observable.h"
#include "db/ArticleQueries.h"
#include "db/InsertProgress.h"
#include "db/ShopJournal.h"
#include "store/SyncState.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class JournalSender;

// Keeps a till's copy of a server shop and the server in step, the only road between them for the
// shop's lines. Up: the journal's waiting writes, sent in order, each once (JournalSender). Down:
// what the server announces (LISTEN/NOTIFY) read into the copy line by line, and on opening or on
// coming back what changed since the copy's point (ServerChanges), the whole shop only the first
// time. The lists are told of a change once the copy holds it. Where it stands is its state, one
// phase the screens read. User-interface thread; the work runs on the server and database workers.
class ShopSync final : public std::enable_shared_from_this<ShopSync> {
  public:
    using ChangeHandler = std::function<void(const StoreChange&)>;

    // The copy is first read this many lines per job of the server worker (tests change it).
    static constexpr int kCopyPieceLines = 10'000;
    static int copyPieceLines;
    // Awaited after each piece of a whole copy is read, with how many lines are read so far: a test
    // holds the copy there while the till goes on working. None in the program.
    static std::function<QCoro::Task<>(std::size_t linesRead)> afterCopyPiece;
    // How many times a till's copy was read whole from a server, in this process: once per shop
    // and till, and again only when the server cannot say what changed (the tests and the bench
    // read it).
    static int wholeCopiesRead() { return s_wholeCopiesRead; }

    static std::shared_ptr<ShopSync> make(QString shopId, QString server, QString journalPath);
    ~ShopSync();
    ShopSync(const ShopSync&) = delete;
    ShopSync& operator=(const ShopSync&) = delete;

    // The sync of `shopId` of the shop open on this till, if any.
    static std::shared_ptr<ShopSync> openFor(const QString& shopId);

    const QString& shopId() const { return m_shopId; }
    const QString& server() const { return m_server; }
    Observable<SyncState>& state() { return m_state; }

    // Starts following the server: `changed` is told of each change once the copy holds it. Once.
    void start(ChangeHandler changed);
    // A write went into the journal and the copy: sent now; done once the state counts it.
    QCoro::Task<> written();
    // A write went into the journal by another road (a transfer's line): the lists read the copy
    // again, and the write is sent now.
    void writtenElsewhere();
    // Asks the server now, without waiting for the next try.
    void retryNow();

    // The writes the server refused, oldest first.
    QCoro::Task<std::vector<WriteToReview>> toReview();
    // The user keeps a refused write (journaled again over what the server holds now, and shown in
    // the copy) or drops it (the copy holds the server's line already).
    QCoro::Task<> settle(WriteToReview reviewed, bool keep);
    // Many inserts straight to the server in one transaction, all or none (a file brought in is all
    // on the server or not at all), then into the copy. Throws ServerAwayError when the server
    // cannot be reached.
    QCoro::Task<std::size_t> insertAll(std::vector<LineWrite> inserts,
                                       std::shared_ptr<InsertProgress> progress = {});

  private:
    ShopSync(QString shopId, QString server, QString journalPath);
    QCoro::Task<> begin();
    QCoro::Task<> readWaiting();
    // The state takes what the journal says waits.
    void showWaiting(const ShopJournal::Waiting& waiting);
    // The shop's name on this till (its id when the till has no record of it).
    QString shownName() const;
    // The phase, from what the sync knows.
    void refresh();
    // The server cannot be reached (why): said in the state.
    void markAway(const QString& reason);
    // The same, logged, and the server asked again after the sender's pause.
    void goAway(const QString& reason);
    void serverAnswers();
    void answered(const std::vector<std::int64_t>& lines);
    void tell(const StoreChange& change);
    void tellEverything();
    // Lines `ids` and `lines` changed in the copy; `formerLabels`: the labels they had there.
    void tellLines(const std::vector<std::int64_t>& ids, const std::vector<Article>& lines,
                   const std::map<std::int64_t, QString>& formerLabels);
    void follow(const StoreChange& change);
    // The copy takes what the server changed, now if it can.
    void copyNow();
    QCoro::Task<> keepCopy();
    // What the server changed since the copy's point, into the copy; the whole shop when the copy
    // has no point or the server cannot say. Throws ServerAwayError.
    QCoro::Task<> catchUp();
    // Asks the server what the till's account is there (the owner's rights, the shop given or
    // not) and says it in the state; a shop given again sends what waited. Throws ServerAwayError.
    QCoro::Task<> askRights();
    // The rights of an account changed on the server (announced): asked again if they are ours.
    void accessChanged(const QString& account);
    // The server kept the shop's writes back, the shop not given to the account (why).
    void withheld(const QString& reason);
    // Tells the server how this till's copy stands (ServerDirectory::report), at most once per
    // kReportPauseMs unless the writes waiting went down to none; a failure is only logged.
    void reportToServer(std::int64_t waiting);
    QCoro::Task<> readLines(std::vector<std::int64_t> ids);
    // A write refused: the shop removed from the server meanwhile is said on its screen.
    QCoro::Task<> sayIfRemoved();
    // Before a first copy's lines: the shop's labels, from the server's label sums into the copy's
    // file (ShopJournal::keepServerLabels), then to the lists. Throws ServerAwayError.
    QCoro::Task<> nameLabels();
    // Lines `ids` as the copy holds them, to the lists now (while the copy is read whole).
    QCoro::Task<> tellFromCopy(std::vector<std::int64_t> ids);
    JournalSender& sender();

    QString m_shopId;
    QString m_server;
    QString m_journalPath;
    ChangeHandler m_changed;
    Observable<SyncState> m_state;
    std::shared_ptr<JournalSender> m_sender;
    int m_subscription = 0;
    bool m_started = false;
    bool m_journalRead = false; // whether the copy was ever filled is known
    bool m_away = false;
    bool m_copyFilled = false;
    // What the copy has still to take from the server.
    bool m_copyWhole = false;
    std::set<std::int64_t> m_copyIds;
    bool m_copying = false;
    // Read whole at the next catching up (a shop given again: the lines its account could not
    // see before).
    bool m_readWhole = false;
    QString m_account; // the till's account on the server, once asked
    QElapsedTimer m_lastReport;
    std::int64_t m_reportedWaiting = -1;
    bool m_reporting = false;
    bool m_reportFailed = false;
    // The copy is being read whole from the server: what the server answered meanwhile is read
    // again from it only once the copy is in.
    bool m_readingWhole = false;
    static int s_wholeCopiesRead;

  public:
    static constexpr int kReportPauseMs = 30'000;
};
