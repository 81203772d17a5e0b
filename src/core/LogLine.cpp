#include "core/LogLine.h"

#include "core/LogFile.h"

#include <cstdio>
#include <mutex>

namespace {
// Lines come from every thread (the window's, the database's, the server's): the observer is set,
// cleared and called under one lock, so once it is cleared no call of it is still running.
std::recursive_mutex& observerLock() {
    static std::recursive_mutex lock;
    return lock;
}
LogObserver& observer() {
    static LogObserver instance;
    return instance;
}
} // namespace

void logLine(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
    LogFile::append(text);
    const std::lock_guard<std::recursive_mutex> hold(observerLock());
    if (observer())
        observer()(text);
}

void setLogObserver(LogObserver o) {
    const std::lock_guard<std::recursive_mutex> hold(observerLock());
    observer() = std::move(o);
}
