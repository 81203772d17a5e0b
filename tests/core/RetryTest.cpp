#include "core/Retry.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <vector>

// A step is tried until done, at most kAttempts times, and never again once it gives up; both
// forms count the same.
TEST(RetryTest, AStepIsTriedUntilDoneAtMostFiveTimesAndNeverAfterGivingUp) {
    using Retry::Outcome;
    struct Case {
        std::vector<Outcome> outcomes; // what each try gives, the last one repeated
        int tries;
        bool done;
    };
    const std::vector<Case> cases{
        {{Outcome::Done}, 1, true},
        {{Outcome::TryAgain, Outcome::TryAgain, Outcome::Done}, 3, true},
        {{Outcome::TryAgain}, Retry::kAttempts, false},
        {{Outcome::TryAgain, Outcome::GiveUp}, 2, false},
    };
    for (const Case& c : cases) {
        for (const bool async : {false, true}) {
            int tries = 0;
            auto step = [&] {
                const Outcome outcome = c.outcomes[std::min<std::size_t>(tries, c.outcomes.size() - 1)];
                ++tries;
                return outcome;
            };
            const bool done = async ? await(Retry::untilDoneAsync(step)) : Retry::untilDone(step);
            EXPECT_EQ(tries, c.tries) << async;
            EXPECT_EQ(done, c.done) << async;
        }
    }
}
