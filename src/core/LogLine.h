#pragma once

#include <QString>

#include <functional>

// Writes one diagnostic line to standard output and to the log file (LogFile, when the program
// installed it) and flushes it at once, so that a line is never lost when the process is stopped
// right after it.
void logLine(const QString& text);

// Tests watch the lines through this hook; it is called after the line has been written, on the
// thread that wrote it, never once setLogObserver has returned with another observer.
using LogObserver = std::function<void(const QString&)>;
void setLogObserver(LogObserver observer);
