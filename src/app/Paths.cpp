/*
 * Resolves the folders the program works in, an override winning over the platform's location, and
 * joins file names to them. An empty support path is an error, while an empty downloads path is
 * passed on for the caller to handle.
 */
#include "app/Paths.h"

#include <QDir>
#include <QStandardPaths>

#include <optional>
#include <stdexcept>

namespace {
std::optional<QString>& supportOverride() {
    static std::optional<QString> path;
    return path;
}
std::optional<QString>& downloadsOverride() {
    static std::optional<QString> path;
    return path;
}
} // namespace

QString Paths::supportDirectory() {
    const QString path = supportOverride()
                             ? *supportOverride()
                             : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Tested after the choice, so an empty override throws too.
    if (path.isEmpty())
        throw std::runtime_error("Unable to get application support directory");
    return path;
}

QString Paths::downloadsDirectory() {
    return downloadsOverride() ? *downloadsOverride()
                               : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// On Windows, "C:/data" and "a.db" give "C:\data\a.db"; an absolute name comes back without the
// directory.
QString Paths::join(const QString& directory, const QString& name) {
    return QDir::toNativeSeparators(QDir(directory).filePath(name));
}

void Paths::setSupportDirectoryForTests(const QString& path) {
    supportOverride() = path;
}
void Paths::setDownloadsDirectoryForTests(const QString& path) {
    downloadsOverride() = path;
}
