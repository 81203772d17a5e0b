#pragma once

#include <QString>

// The directories the application works in (see Locations).
namespace Paths {
// The per-user application support directory; throws (in French) when the platform gives none
// (no home folder).
QString supportDirectory();
// The user's downloads directory, or an empty text when the platform gives none.
QString downloadsDirectory();
// Joins a file name to a directory. Paths are kept with "/" inside the program.
QString join(const QString& directory, const QString& name);
// A path as the platform writes it, for a person to read ("\\" on Windows).
QString shown(const QString& path);

// `stem + extension` when nothing exists there, else the first free "<stem>-2<extension>",
// "<stem>-3<extension>"…: a name that is never reused.
QString unusedName(const QString& stem, const QString& extension = {});
// Moves a file (with its name) without ever replacing one: fails when `to` exists. A move that
// fails for a moment (another program holds the file) is tried again (Retry); the calling thread
// waits meanwhile. Gives the error text, empty on success.
QString moveWithoutReplacing(const QString& from, const QString& to);

} // namespace Paths

// Where the application keeps its files: the platform's folders, unless another place is
// installed (tests, the benchmark), as with Clock.
class Locations {
  public:
    virtual ~Locations() = default;
    virtual QString supportDirectory() const = 0;
    virtual QString downloadsDirectory() const = 0;

    static const Locations& current();
    static void install(const Locations* locations); // not owned; nullptr: the platform's again
};
