/*
 * Checks when a coroutine waiting for a shop's labels resumes: it stays suspended until they are
 * marked loaded, fail or are reset, then goes on from the event loop, while labels already loaded
 * let it run straight through. The flag is shared by pointer, so a coroutine that outlives its
 * test still writes to live memory.
 */
#include "store/ShopLabels.h"

#include "core/RunDetached.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// What a save pressed before the labels are read does: await them, then go on.
QCoro::Task<> awaitLabels(std::shared_ptr<const ShopLabels> labels, std::shared_ptr<bool> goneOn) {
    const ShopLabels::Settled settling = labels->settled();
    co_await settling;
    *goneOn = true;
}
} // namespace

TEST(ShopLabelsTest, ASaveWaitingForTheLabelsGoesOnOnceTheyAreReadOrTheirReadFailed) {
    enum class Ending { Loaded, Failed, Reset };
    for (const Ending ending : {Ending::Loaded, Ending::Failed, Ending::Reset}) {
        auto labels = std::make_shared<ShopLabels>();
        auto goneOn = std::make_shared<bool>(false);
        runDetached(awaitLabels(labels, goneOn));
        // One turn of the event loop, so a waiter resumed too early would show.
        QTest::qWait(0);
        EXPECT_FALSE(*goneOn) << "it waits while the labels are being read";
        if (ending == Ending::Loaded)
            labels->markLoaded();
        else if (ending == Ending::Failed)
            labels->fail();
        else
            labels->reset({QStringLiteral("Riz")});
        EXPECT_FALSE(*goneOn) << "it goes on from the event loop, not inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return *goneOn; }, 1000)) << static_cast<int>(ending);
    }
}

TEST(ShopLabelsTest, ASaveAfterTheLabelsAreReadDoesNotWait) {
    auto labels = std::make_shared<ShopLabels>();
    labels->markLoaded();
    auto goneOn = std::make_shared<bool>(false);
    runDetached(awaitLabels(labels, goneOn));
    // No event loop turn has run since the start, so the await must finish without suspending.
    EXPECT_TRUE(*goneOn);
}
