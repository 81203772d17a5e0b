#pragma once

#include "store/ShopStore.h"
#include "store/ShopSync.h"

#include <QTest>

#include <memory>

// Until every write of the till is on the server and its copy holds what the server announced
// (at once for a shop file, which has no sync).
inline bool upToDateWithServer(const std::shared_ptr<ShopStore>& store, int timeoutMs = 15000) {
    const std::shared_ptr<ShopSync> sync = store->sync();
    return !sync || QTest::qWaitFor([&] { return sync->state().value().phase == SyncState::Phase::UpToDate; },
                                    timeoutMs);
}
