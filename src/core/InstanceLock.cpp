#include "core/InstanceLock.h"
#include "core/PrivateFiles.h"

#include "core/LogLine.h"
#include "core/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <stdexcept>

InstanceLock::InstanceLock(const QString& directory)
    : m_directory(directory), m_lockPath(QDir(directory).filePath(QString::fromLatin1(kLockName))),
      m_lock(std::make_unique<QLockFile>(m_lockPath)) {
    // Held for the whole session: never stale by age, only when its process is gone.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::socketName(const QString& directory) {
    // Short (a socket's path is limited) and the same for every start on this folder.
    const QByteArray folder = QDir(directory).absolutePath().toUtf8();
    return QStringLiteral("boutiquier-") +
           QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(24));
}

bool InstanceLock::runningCopyListens(int waitMs) const {
    const QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket probe;
        probe.connectToServer(socketName(m_directory));
        if (probe.waitForConnected(100)) {
            probe.disconnectFromServer();
            return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

void InstanceLock::takeOverDamagedLock() {
    const QFileInfo found(m_lockPath);
    if (found.isDir() && !found.isSymLink()) {
        // Not ours to delete: set aside under a name never used.
        const QString aside = Paths::unusedName(m_lockPath + QStringLiteral(".ancien"));
        if (!Paths::moveWithoutReplacing(m_lockPath, aside).isEmpty())
            throw std::runtime_error(
                QCoreApplication::translate(
                    "InstanceLock",
                    "Le verrou de l'application est un dossier qui ne peut pas être déplacé : %1")
                    .arg(m_lockPath)
                    .toStdString());
        logLine(
            QStringLiteral("⚠️ Verrou de l'application remplacé, le dossier qui était à sa place est "
                           "conservé : ") +
            Paths::shown(aside));
        return;
    }
    if (!m_lock->removeStaleLockFile() && QFileInfo::exists(m_lockPath) && !QFile::remove(m_lockPath))
        throw std::runtime_error(
            QCoreApplication::translate("InstanceLock",
                                        "Le verrou de l'application ne peut pas être remplacé : %1")
                .arg(m_lockPath)
                .toStdString());
    logLine(QStringLiteral("⚠️ Verrou de l'application laissé sans programme ouvert : repris."));
}

bool InstanceLock::acquire() {
    if (!PrivateFiles::makeFolder(m_directory))
        throw std::runtime_error(QCoreApplication::translate(
                                     "InstanceLock", "Impossible de créer le dossier de l'application : %1")
                                     .arg(m_directory)
                                     .toStdString());
    if (!m_lock->tryLock(0)) {
        // Held by a live process, or a file QLockFile cannot read: only a copy that answers on the
        // socket counts. (A copy that has just taken the lock listens a moment later.)
        if (runningCopyListens(kListenWaitMs))
            return false;
        takeOverDamagedLock();
        // Two starts taking over at once: one gets the lock, the other hands over to it.
        if (!m_lock->tryLock(0) && runningCopyListens(kListenWaitMs))
            return false;
        if (!m_lock->isLocked())
            throw std::runtime_error(
                QCoreApplication::translate("InstanceLock",
                                            "Impossible de créer le verrou de l'application dans %1")
                    .arg(m_directory)
                    .toStdString());
    }
    listen();
    return true;
}

void InstanceLock::listen() {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName(m_directory);
    // A socket left by a copy that crashed: this copy holds the lock, so it is nobody's.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        logLine(QStringLiteral("⚠️ Les démarrages suivants ne pourront pas afficher cette fenêtre : ") +
                m_server->errorString());
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { answer(socket); });
            if (socket->bytesAvailable() > 0)
                answer(socket);
        }
    });
}

void InstanceLock::answer(QLocalSocket* socket) {
    if (!socket->canReadLine())
        return;
    const QByteArray request = socket->readLine().trimmed();
    if (request != kShowRequest)
        return;
    if (m_show)
        m_show();
    else
        ++m_pendingRequests; // shown once the window exists
    socket->write("ok\n");
    socket->flush();
}

void InstanceLock::onShowRequested(std::function<void()> show) {
    m_show = std::move(show);
    if (m_pendingRequests > 0) {
        m_pendingRequests = 0;
        m_show();
    }
}

bool InstanceLock::askRunningCopyToShow(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketName(m_directory));
    const QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    socket.write(QByteArray(kShowRequest) + '\n');
    socket.flush();
    while (!deadline.hasExpired()) {
        // Events of this process are served (in tests the running copy is this process).
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (socket.waitForReadyRead(10) || socket.canReadLine()) {
            if (socket.canReadLine() && socket.readLine().trimmed() == "ok")
                return true;
        }
        if (socket.state() == QLocalSocket::UnconnectedState)
            return false;
    }
    return false;
}
