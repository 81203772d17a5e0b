/*
 * Appends time-stamped lines to one log file and feeds it from two sides: direct calls to append,
 * and Qt's messages through a handler that install puts in place. Both end in writeLine, which
 * holds the mutex of one shared record while it checks the size, writes and flushes. The handler
 * found at install is kept and called after each write. Before install and after close the record
 * has no file, and lines are dropped without an error.
 */
#include "core/LogFile.h"

#include "core/Paths.h"
#include "core/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <memory>

namespace {
struct OpenLog {
    QMutex mutex; // lines come from every thread
    std::unique_ptr<QFile> file;
    QString path;
};

OpenLog& openLog() {
    static OpenLog log;
    return log;
}

// Past the size limit: the file becomes the previous one and a new one starts. Mutex held.
void rotateIfFull(OpenLog& log) {
    // The size is tested before a line goes in, so the file can pass the limit by its last line:
    // at 4,194,303 bytes one more is written, and the next call rotates.
    if (!log.file || log.file->size() < LogFile::kMaxBytes)
        return;
    log.file->close();
    const QString previous = log.path + QStringLiteral(".1");
    // QFile::rename refuses to replace a file, so the older ".1" has to go first.
    QFile::remove(previous);
    QFile::rename(log.path, previous);
    // The static rename left this QFile's own name alone, so opening it starts a new file at the
    // old path. Should that fail, writeLine sees a closed file and skips its lines.
    log.file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    PrivateFiles::restrictFile(log.path);
}

void writeLine(const QString& text) {
    OpenLog& log = openLog();
    QMutexLocker locker(&log.mutex);
    if (!log.file || !log.file->isOpen())
        return;
    rotateIfFull(log);
    const QByteArray line =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + text).toUtf8() + '\n';
    log.file->write(line);
    log.file->flush(); // a line is never lost when the process stops right after it
}

QtMessageHandler& consoleHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Indexed by QtMsgType, so the order must stay Qt's own, where info comes last (4).
    static const char* const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    const int kind = static_cast<int>(type);
    writeLine(
        QStringLiteral("[%1%2] %3")
            .arg(QString::fromLatin1(context.category ? context.category : "default"),
                 kind >= 0 && kind <= 4 ? QLatin1Char(' ') + QString::fromLatin1(kinds[kind]) : QString(),
                 message));
    if (consoleHandler())
        consoleHandler()(type, context, message);
}
} // namespace

bool LogFile::install(const QString& directory) {
    OpenLog& log = openLog();
    {
        QMutexLocker locker(&log.mutex);
        log.path = Paths::join(directory, QString::fromLatin1(kFileName));
        log.file = std::make_unique<QFile>(log.path);
        if (!log.file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            // Qt's handler has not been touched yet, so a failed open leaves the messages going
            // where they went.
            log.file.reset();
            return false;
        }
        PrivateFiles::restrictFile(log.path);
        // A file left full by an earlier run is rotated before the first line.
        rotateIfFull(log);
    }
    consoleHandler() = qInstallMessageHandler(routeMessage);
    return true;
}

void LogFile::close() {
    // Messages are turned away from the file before it is dropped; a later append finds no file
    // and does nothing.
    qInstallMessageHandler(consoleHandler());
    consoleHandler() = nullptr;
    OpenLog& log = openLog();
    QMutexLocker locker(&log.mutex);
    log.file.reset();
}

void LogFile::append(const QString& text) {
    writeLine(text);
}
