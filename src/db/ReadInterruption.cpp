#include "db/ReadInterruption.h"

#include <sqlite3.h>

void ReadInterruption::interrupt() {
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    // Under the lock: the worker cannot end the read and start another statement meanwhile. A
    // flag left after the read's last step is cleared by SQLite when the next statement starts.
    if (m_running)
        sqlite3_interrupt(m_running);
}

bool ReadInterruption::isInterrupted() const {
    std::lock_guard lock(m_mutex);
    return m_interrupted;
}

ReadInterruption::Running::Running(ReadInterruption* interruption, sqlite3* db)
    : m_interruption(interruption) {
    if (!m_interruption)
        return;
    std::lock_guard lock(m_interruption->m_mutex);
    if (m_interruption->m_interrupted)
        throw ReadInterrupted();
    m_interruption->m_running = db;
}

ReadInterruption::Running::~Running() {
    if (!m_interruption)
        return;
    std::lock_guard lock(m_interruption->m_mutex);
    m_interruption->m_running = nullptr;
}
