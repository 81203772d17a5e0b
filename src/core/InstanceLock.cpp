#include "core/InstanceLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#include <stdexcept>

InstanceLock::InstanceLock(const QString& directory)
    : m_directory(directory),
      m_lock(std::make_unique<QLockFile>(QDir(directory).filePath(QString::fromLatin1(kLockName)))) {
    // Held for the whole session: never stale by age, only when its process is gone.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::requestPath() const {
    return QDir(m_directory)
        .filePath(QString::fromLatin1(kRequestFolder) + QLatin1Char('/') + QString::fromLatin1(kShowRequest));
}

bool InstanceLock::acquire() {
    if (!QDir().mkpath(QDir(m_directory).filePath(QString::fromLatin1(kRequestFolder))))
        throw std::runtime_error("Impossible de créer le dossier de l'application : " +
                                 m_directory.toStdString());
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError)
        return false;
    throw std::runtime_error("Impossible de créer le verrou de l'application dans " +
                             m_directory.toStdString());
}

void InstanceLock::onShowRequested(std::function<void()> show) {
    m_show = std::move(show);
    m_watcher = std::make_unique<QFileSystemWatcher>(QStringList{QFileInfo(requestPath()).absolutePath()});
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(),
                     [this] { answerRequest(); });
    answerRequest(); // a request made while this copy was starting
}

void InstanceLock::answerRequest() {
    if (!QFile::exists(requestPath()))
        return;
    QFile::remove(requestPath());
    if (m_show)
        m_show();
}

bool InstanceLock::askRunningCopyToShow(int timeoutMs) {
    QSaveFile request(requestPath());
    if (!request.open(QIODevice::WriteOnly) || request.write("1") != 1 || !request.commit())
        return false;
    // The running copy removes the request once it has shown its window.
    const QDeadlineTimer deadline(timeoutMs);
    while (QFile::exists(requestPath()) && !deadline.hasExpired()) {
        // Events of this process are served (in tests the running copy is this process).
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    if (!QFile::exists(requestPath()))
        return true;
    QFile::remove(requestPath()); // not answered: a later start must not find it
    return false;
}
