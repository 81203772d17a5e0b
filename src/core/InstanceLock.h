#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QLockFile;

// One running copy of the program per account: a lock file in the application folder. A second
// start asks the running copy to show its window and ends. A lock left by a copy that crashed is
// taken over (the process named in it no longer runs).
class InstanceLock final {
  public:
    static constexpr const char* kLockName = "boutiquier.lock";
    static constexpr const char* kRequestFolder = "instance";
    static constexpr const char* kShowRequest = "afficher";

    explicit InstanceLock(const QString& directory);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock; false when another running copy holds it.
    bool acquire();
    // Owner only: `show` runs each time another start asks for the window.
    void onShowRequested(std::function<void()> show);
    // Not the owner: asks the running copy to show its window; true when it answered within
    // `timeoutMs`.
    bool askRunningCopyToShow(int timeoutMs = 3000);

  private:
    QString requestPath() const;
    void answerRequest();

    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::function<void()> m_show;
};
