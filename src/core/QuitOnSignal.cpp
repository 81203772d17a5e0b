/*
 * Turns termination signals into an ordinary quit of the event loop. The handler writes the
 * signal's number as one byte into a socket pair; a notifier on the other end wakes the loop,
 * which reads the byte, logs the request and calls quit. The application object must exist first,
 * since it becomes the notifier's parent.
 */
#include "core/QuitOnSignal.h"

#include "core/LogLine.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler only writes the signal's number here; the event loop reads it (a handler may call
// almost nothing else).
int g_signalSockets[2] = {-1, -1};

extern "C" void writeSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
}

QString signalName(int number) {
    switch (number) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(number);
    }
}
} // namespace

void quitOnTerminationSignals() {
    // A second call finds the sockets open and leaves the first set-up alone. If the pair cannot
    // be made, the signals keep the action they had.
    if (g_signalSockets[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalSockets) != 0)
        return;
    auto* notifier =
        new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        if (::read(g_signalSockets[1], &byte, 1) != 1)
            return;
        logLine(QStringLiteral("🛑 Arrêt demandé (") + signalName(byte) +
                QStringLiteral(") : les opérations en cours se terminent, puis Boutiquier se ferme."));
        QCoreApplication::quit();
    });
    // Handlers go in last, when the sockets they write to are ready.
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    // Lets many system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}
#else
void quitOnTerminationSignals() {}
#endif
