/*
 * Narrows who may open the program's files, with a process-wide mask for those made later and
 * explicit modes for single paths.
 */
#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace PrivateFiles {
void restrictNewFiles() {
#ifdef Q_OS_UNIX
    // Group and other bits are masked out: a file requested as 0666 is made 0600.
    umask(S_IRWXG | S_IRWXO);
#endif
}

bool restrictFile(const QString& path) {
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool makeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        return false;
    // mkpath also succeeds on an existing folder, whose mode is then narrowed; parents it makes
    // are not changed here.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}
} // namespace PrivateFiles
