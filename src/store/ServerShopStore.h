#pragma once

#include "store/ShopStore.h"

// A shop kept on a PostgreSQL server beside the other shops there, on the server worker. The
// writes of every till are announced by the server and told to `watch`.
class ServerShopStore final : public ShopStore {
  public:
    ServerShopStore(QString shopId, QString server);
    ~ServerShopStore() override;

    bool isOnServer() const override { return true; }
    const QString& server() const { return m_server; }
    QCoro::Task<LoadedRows> load(FetchParams params, ReadOptions options, HandedOver handedOver) override;
    // An insert gets its save key here when it has none: sent again after a lost answer, it is
    // stored once.
    QCoro::Task<WriteOutcome> write(LineWrite request,
                                    std::function<std::vector<FetchParams>()> lists) override;
    void watch(ChangeHandler changed, LostHandler lost) override;

  protected:
    QCoro::Task<Runner> runner() override;
    JobThread& worker() const override;

  private:
    QString m_server;
    int m_subscription = 0;
};
