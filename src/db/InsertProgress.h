#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>

// Many lines written at once that the user stopped: nothing of them was written.
class InsertCancelled final : public std::runtime_error {
  public:
    InsertCancelled() : std::runtime_error("écriture annulée") {}
};

// How far a long write of many lines is, and how the user stops it. Made on the user-interface
// thread with what to call there as the lines go in (about every hundredth of them); cancel() from
// there too. The worker counts the lines in with reached(), which throws InsertCancelled once the
// write is cancelled, so that its transaction is rolled back whole.
class InsertProgress final {
  public:
    using Told = std::function<void(std::size_t written, std::size_t total)>;
    explicit InsertProgress(Told told = {}) : m_told(std::move(told)) {}

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

    // Worker thread: `done` lines of `total` are written.
    void reached(std::size_t done, std::size_t total);

  private:
    Told m_told;
    std::atomic<bool> m_cancelled = false;
    std::size_t m_nextTold = 0; // the worker's own
};

// reached() on `progress` when there is one.
inline void reachedIn(InsertProgress* progress, std::size_t done, std::size_t total) {
    if (progress)
        progress->reached(done, total);
}
