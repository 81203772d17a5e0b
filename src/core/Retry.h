#pragma once

#include <QCoroTask>
#include <QCoroTimer>
#include <QThread>

#include <chrono>
#include <optional>

// A step on a file that fails for a moment (on Windows an antivirus or an indexer holds the file)
// is tried again: kAttempts times in all, kPauseMs apart. The one retry rule of the program.
namespace Retry {
inline constexpr int kAttempts = 5;
inline constexpr unsigned long kPauseMs = 100;

// What one try of a step gave.
enum class Outcome { Done, TryAgain, GiveUp };

// After try number `attempt` gave `outcome`: whether it was done, or nothing to try again.
inline std::optional<bool> ended(Outcome outcome, int attempt) {
    if (outcome == Outcome::Done)
        return true;
    if (outcome == Outcome::GiveUp || attempt == kAttempts)
        return false;
    return std::nullopt;
}

// Tries `step` until it is done, gives up, or has been tried kAttempts times; the calling thread
// waits between tries (worker threads). Whether it was done.
template <typename Step> bool untilDone(Step step) {
    for (int attempt = 1;; ++attempt)
        if (const auto done = ended(step(), attempt))
            return *done;
        else
            QThread::msleep(kPauseMs);
}

// The same without holding the thread: the event loop runs between tries (the window's thread).
template <typename Step> QCoro::Task<bool> untilDoneAsync(Step step) {
    for (int attempt = 1;; ++attempt)
        if (const auto done = ended(step(), attempt))
            co_return *done;
        else {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(kPauseMs));
            co_await std::move(pause);
        }
}
} // namespace Retry
