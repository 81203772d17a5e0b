#pragma once

#include "db/ShopJournal.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class QTimer;

#include <functional>
#include <memory>
#include <vector>

// Sends a till's journal of a server shop to the server in the background: every waiting write in
// order, each once (see sendJournaledWrite), each confirmed or set aside in the journal as soon as
// the server answers. At once when asked (a save just journaled, "Réessayer"); while the server stays
// away, again after a pause that doubles from one second up to five seconds, up to two fifths
// shorter at random. With nothing to send, a
// pass asks the server whether it answers (a till working from its copy). User-interface thread.
class JournalSender final : public std::enable_shared_from_this<JournalSender> {
  public:
    static constexpr int kFirstPauseMs = 1000;
    // A server back is used again within five seconds, however long it was away.
    static constexpr int kLongestPauseMs = 5'000;

    struct Handlers {
        // After each batch the server answered, and after a pass that found nothing to send and the
        // server answering: how many wait still.
        std::function<void(std::int64_t waiting)> sent;
        // After each batch the server answered: the lines its writes touched, by the server's id
        // (to be read again from it) and by the offline id the copy named them by before.
        std::function<void(const std::vector<std::int64_t>& lines)> answered;
        // A write the server refused, now among those to review.
        std::function<void(const WriteToReview& refused)> setAside;
        // The server could not be reached (or the journal not read): the next try in `retryInMs`.
        std::function<void(const QString& reason, int retryInMs)> away;
    };

    // `journalPath`: the journal's file (ShopJournal::filePath of the shop when empty).
    static std::shared_ptr<JournalSender> make(QString shopId, QString server, Handlers handlers,
                                               QString journalPath = {});
    JournalSender(const JournalSender&) = delete;
    JournalSender& operator=(const JournalSender&) = delete;

    // The journal of a shop that is not open on this till left with writes (a transfer's line): sent
    // in the background as the open shop's is, until nothing waits; then `whenSent`. The shop
    // opening takes over.
    static void sendInBackground(const QString& shopId, const QString& server,
                                 std::function<void()> whenSent = {});
    static void stopInBackground(const QString& shopId);
    // Every one of them (the program ends; what they had not sent waits in the journals).
    static void stopAllInBackground();

    // Told when the shop is not given to the till's account (why): the writes stay waiting, and
    // are not sent again on their own (sendNow, once the shop is given again). Without it, they
    // wait for the next sendNow as well.
    void onWithheld(std::function<void(const QString& reason)> withheld) { m_withheld = std::move(withheld); }

    // Sends what waits now; a pass under way goes on to the writes added meanwhile.
    void sendNow();
    bool isSending() const { return m_sending; }
    // The pause before the next try while the server is away (before its jitter).
    int pauseMs() const { return m_pauseMs; }
    // The pause actually waited for `pauseMs`: up to two fifths less, at random (`draw`, from 0 to 1),
    // so that the tills a server's return finds all waiting do not all ask again at once, and never
    // more (a server back is still used again within five seconds).
    static int jitteredPauseMs(int pauseMs, double draw);

  private:
    JournalSender(QString shopId, QString server, Handlers handlers, QString journalPath);
    QCoro::Task<> sendAll();
    void retryLater(const QString& reason);

    QString m_shopId;
    QString m_server;
    QString m_journalPath;
    Handlers m_handlers;
    std::function<void(const QString& reason)> m_withheld;
    bool m_sending = false;
    bool m_again = false;
    int m_pauseMs = kFirstPauseMs;
    // The timer of the next try: it goes with the sender.
    std::unique_ptr<QObject> m_timers = std::make_unique<QObject>();
    QTimer* m_retry = nullptr;
};
