#pragma once

#include <QString>

// The program's files hold a shop's figures: on a shared computer no other account reads them.
// Files are made readable and writable by their owner alone (0600) in folders only their owner
// opens (0700), and keep that mode when they are replaced.
namespace PrivateFiles {
// From now on, every file and folder this process makes is its owner's alone (the process's
// umask on systems that have one): what SQLite, Qt or a copy makes too.
void restrictNewFiles();
// `path` (a file) its owner's alone; false when the mode could not be set.
bool restrictFile(const QString& path);
// Makes the folder `path` (and the folders it needs) and leaves it its owner's alone; false when it
// could not be made.
bool makeFolder(const QString& path);
} // namespace PrivateFiles
