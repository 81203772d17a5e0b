#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running copy of the program per account. The running copy holds a lock file in the
// application folder and listens on a local socket named after that folder; a second start asks
// it over the socket to show its window and ends. Whatever the lock file holds (a crash's, a
// power cut's empty file, garbage, another machine's name, even a folder), a start that finds no
// copy answering on the socket takes the lock over: only a live copy blocks a start.
class InstanceLock final {
  public:
    static constexpr const char* kLockName = "boutiquier.lock";
    static constexpr const char* kShowRequest = "afficher";
    // How long a start waits for the socket of a copy that holds the lock but may be starting.
    static constexpr int kListenWaitMs = 1000;

    explicit InstanceLock(const QString& directory);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock and listens; false when a running copy holds it. Throws (in French) when the
    // lock can be neither taken nor put right.
    bool acquire();
    // Owner only: `show` runs each time another start asks for the window (at once for a request
    // made while this copy was starting).
    void onShowRequested(std::function<void()> show);
    // Not the owner: asks the running copy to show its window; true when it answered within
    // `timeoutMs`.
    bool askRunningCopyToShow(int timeoutMs = 3000);

    // The socket's name for an application folder (one per folder, so one per account).
    static QString socketName(const QString& directory);

  private:
    bool runningCopyListens(int waitMs) const;
    void listen();
    void answer(QLocalSocket* socket);
    void takeOverDamagedLock();

    QString m_directory;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_show;
    int m_pendingRequests = 0;
};
