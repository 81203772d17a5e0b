#include "core/LogLine.h"

#include "core/LogFile.h"

#include <cstdio>

namespace {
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
    if (observer())
        observer()(text);
}

void setLogObserver(LogObserver o) {
    observer() = std::move(o);
}
