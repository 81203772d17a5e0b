#pragma once

#include <mutex>
#include <stdexcept>

struct sqlite3;

// A read that stopped because the list it was for was discarded: not an error to show.
class ReadInterrupted final : public std::runtime_error {
  public:
    ReadInterrupted() : std::runtime_error("lecture interrompue") {}
};

// Stops a long read from outside the database worker: the user-interface thread calls interrupt()
// when the list a read is for goes away, and the worker's statement ends at once
// (sqlite3_interrupt) instead of delaying the next job. The connection is interrupted only while
// this read runs on it, never a later statement.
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
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

      private:
        ReadInterruption* m_interruption;
    };

  private:
    mutable std::mutex m_mutex;
    bool m_interrupted = false;
    sqlite3* m_running = nullptr;
};
