#pragma once

#include "store/ShopStore.h"
#include "store/ShopSync.h"

// A shop kept on a PostgreSQL server beside the other shops there, held on each till as a copy: a
// shop file of the till (its journal, ShopJournal) whose lines the lists always read and into which
// every save goes, with the write journaled in the same transaction, shown at once whether the server
// answers or not. The shop's sync (ShopSync) sends the journal to the server and brings the other
// tills' writes into the copy, then tells the lists.
class ServerShopStore final : public ShopStore {
  public:
    // `journalPath`: the journal's file (ShopJournal::filePath of the shop when empty).
    ServerShopStore(QString shopId, QString server, QString journalPath = {});

    bool isOnServer() const override { return true; }
    const QString& server() const { return m_sync->server(); }
    std::shared_ptr<ShopSync> sync() const override { return m_sync; }
    // Into the copy and the journal, in one transaction; an insert gets its save key here when it
    // has none (sent again after a lost answer, it is stored once).
    QCoro::Task<WriteOutcome> write(LineWrite request,
                                    std::function<std::vector<FetchParams>()> lists) override;
    // The copy's labels, and while the copy is first read, those the server named before its lines.
    QCoro::Task<std::vector<QString>> labels() override;
    // Straight to the server, never into the journal: a file brought in is all on the server or
    // not at all. Throws ServerAwayError when the server cannot be reached.
    // Read from the server, which keeps it (the till's copy keeps none).
    QCoro::Task<ShopHistory::Read> history(ShopHistory::Query query) override;
    QCoro::Task<std::size_t> insertAll(std::vector<LineWrite> inserts,
                                       std::shared_ptr<InsertProgress> progress = {}) override;
    void watch(ChangeHandler changed, LostHandler lost) override;

  protected:
    QCoro::Task<Runner> runner() override;

  private:
    QString m_journalPath;
    std::shared_ptr<ShopSync> m_sync;
};
