#pragma once

#include <functional>
#include <mutex>
#include <stdexcept>

struct sqlite3;

// A read that stopped because the list it was for was discarded: not an error to show.
class ReadInterrupted final : public std::runtime_error {
  public:
    ReadInterrupted() : std::runtime_error("lecture interrompue") {}
};

// Stops a long read from outside its worker: the user-interface thread calls interrupt() when the
// list a read is for goes away, and the worker's statement ends at once (sqlite3_interrupt, or a
// cancel request to the server) instead of delaying the next job. The connection is interrupted
// only while this read runs on it, never a later statement.
class ReadInterruption final {
  public:
    // Any thread.
    void interrupt();
    bool isInterrupted() const;

    // Worker thread: marks the read as running on `db` while it lives. Throws ReadInterrupted when
    // the read was stopped before it began.
    class Running final {
      public:
        Running(ReadInterruption* interruption, sqlite3* db);
        // `stop` ends the read (called at most once, under the interruption's lock: it must not
        // wait).
        Running(ReadInterruption* interruption, std::function<void()> stop);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

      private:
        ReadInterruption* m_interruption;
    };

  private:
    mutable std::mutex m_mutex;
    bool m_interrupted = false;
    std::function<void()> m_stop; // the running read's
};
