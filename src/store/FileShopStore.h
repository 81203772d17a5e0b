#pragma once

#include "store/ShopStore.h"

#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

// A shop kept in its own SQLite file, on the database worker. Another program writing into the
// file (a database browser, a script, another account's copy) is noticed by asking SQLite every
// kWatchMs whether the file changed: it says that, not what, so every list is read again.
class FileShopStore final : public ShopStore {
  public:
    static constexpr int kWatchMs = 500;

    explicit FileShopStore(QString shopId);
    ~FileShopStore() override;

    bool isOnServer() const override { return false; }
    QCoro::Task<LoadedRows> load(FetchParams params, ReadOptions options, HandedOver handedOver) override;
    void watch(ChangeHandler changed, LostHandler lost) override;

  protected:
    QCoro::Task<Runner> runner() override;
    void readBegan(std::optional<std::int64_t> changeCounter) override;

  private:
    QCoro::Task<> checkFile();

    // What the file said of others' changes when last asked (or when the first read began).
    struct Watch {
        std::optional<std::int64_t> version;
        bool checking = false;
        ChangeHandler changed;
    };
    std::shared_ptr<Watch> m_watch = std::make_shared<Watch>();
    QTimer* m_timer = nullptr;
};
