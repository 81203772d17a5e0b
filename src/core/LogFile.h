#pragma once

#include <QString>

// The program's log in its application folder ("boutiquier.log"), so that what it says is kept
// when no console shows it (a program started from the menu, a Windows program). Every line of
// logLine and every message of Qt's categories goes there, and to the console as before. At most
// kMaxBytes: past that the file becomes "boutiquier.log.1" (the previous one kept, an older one
// dropped) and a new one starts. Installed by the program only: tests never write one.
class LogFile final {
  public:
    static constexpr const char* kFileName = "boutiquier.log";
    static constexpr qint64 kMaxBytes = qint64{4} * 1024 * 1024;

    // Opens (or starts) the log in `directory` and routes Qt's messages to it; false when the
    // file cannot be opened (the console still gets everything).
    static bool install(const QString& directory);
    // Stops writing the log and gives Qt's messages back to the console only.
    static void close();
    // Adds one line, with its time, when a log is installed.
    static void append(const QString& text);
};
