/*
 * Finds the folders the program works in and handles the paths and names inside them. Folder
 * lookups go through Locations::current, which answers with the installed replacement or else the
 * platform's object; the results are turned to "/" here, and shown turns them back for display.
 * Choosing an unused name and moving a file share one test for a taken path.
 */
#include "core/Paths.h"

#include "core/Retry.h"

#include "core/Replaceable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {
class PlatformLocations final : public Locations {
  public:
    QString supportDirectory() const override {
#ifndef Q_OS_WIN
        // Without a home folder Qt answers with one at the root of the disk: none rather.
        if (qEnvironmentVariable("HOME").isEmpty())
            return {};
#endif
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    QString downloadsDirectory() const override {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    }
};
} // namespace

const Locations& Locations::current() {
    static const PlatformLocations platform;
    return Replaceable<const Locations>::current(platform);
}

// Only the pointer is kept, so the object must stay alive until another one, or nullptr, is
// installed.
void Locations::install(const Locations* locations) {
    Replaceable<const Locations>::install(locations);
}

QString Paths::supportDirectory() {
    QString path = QDir::fromNativeSeparators(Locations::current().supportDirectory());
    if (path.isEmpty())
        throw std::runtime_error(QCoreApplication::translate(
                                     "Paths", "le dossier personnel de ce compte est introuvable (HOME n'est "
                                              "pas défini) : Boutiquier ne sait pas où garder ses données")
                                     .toStdString());
    return path;
}

QString Paths::downloadsDirectory() {
    return QDir::fromNativeSeparators(Locations::current().downloadsDirectory());
}

QString Paths::join(const QString& directory, const QString& name) {
    // QDir::filePath gives an absolute `name` back without the directory: "/a" and "b.txt" make
    // "/a/b.txt", but "/c.txt" stays "/c.txt".
    return QDir::fromNativeSeparators(QDir(directory).filePath(name));
}

QString Paths::shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

namespace {
bool taken(const QString& path) {
    // exists follows a link and says no when its target is gone; the second test counts such a
    // link as taken too.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}
} // namespace

QString Paths::unusedName(const QString& stem, const QString& extension) {
    QString candidate = stem + extension;
    // With "x.csv" and "x-2.csv" present the result is "x-3.csv". Nothing is created here, so the
    // name stays free only until someone takes it.
    for (int counter = 2; taken(candidate); ++counter)
        candidate = stem + QLatin1Char('-') + QString::number(counter) + extension;
    return candidate;
}

QString Paths::moveWithoutReplacing(const QString& from, const QString& to) {
    // QFile::rename never replaces an existing file (on Linux it asks the kernel not to). On
    // Windows an antivirus or an indexer may hold the file for a moment: a few more tries.
    QString error;
    // `error` holds the text of the last failed try and is cleared on success, so it alone tells
    // the caller the result.
    Retry::untilDone([&] {
        // Tested at each try: a file that appears at `to` during a pause ends the attempts.
        if (taken(to)) {
            error = QCoreApplication::translate("Paths", "le fichier existe déjà : ") + to;
            return Retry::Outcome::GiveUp;
        }
        QFile file(from);
        if (file.rename(to)) {
            error.clear();
            return Retry::Outcome::Done;
        }
        error = file.errorString();
        // Once the source is gone, waiting cannot help. Otherwise five tries with four pauses of
        // 100 ms hold the thread for about 400 ms at worst.
        return QFileInfo::exists(from) ? Retry::Outcome::TryAgain : Retry::Outcome::GiveUp;
    });
    return error;
}
