#include "db/ReadInterruption.h"

#include <sqlite3.h>

#include <utility>

void ReadInterruption::interrupt() {
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    // Under the lock: the worker cannot end the read and start another statement meanwhile. A
    // flag left after the read's last step is cleared by SQLite when the next statement starts.
    if (m_stop)
        std::exchange(m_stop, nullptr)();
}

bool ReadInterruption::isInterrupted() const {
    std::lock_guard lock(m_mutex);
    return m_interrupted;
}

ReadInterruption::Running::Running(ReadInterruption* interruption, sqlite3* db)
    : Running(interruption, [db] { sqlite3_interrupt(db); }) {}

ReadInterruption::Running::Running(ReadInterruption* interruption, std::function<void()> stop)
    : m_interruption(interruption) {
    if (!m_interruption)
        return;
    std::lock_guard lock(m_interruption->m_mutex);
    if (m_interruption->m_interrupted)
        throw ReadInterrupted();
    m_interruption->m_stop = std::move(stop);
}

ReadInterruption::Running::~Running() {
    if (!m_interruption)
        return;
    std::lock_guard lock(m_interruption->m_mutex);
    m_interruption->m_stop = nullptr;
}
