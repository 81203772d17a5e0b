#pragma once

#include <QString>

// The directories the application works in. Tests point them at temporary folders.
namespace Paths {
// The per-user application support directory; throws "Unable to get application support directory"
// when the platform gives none.
QString supportDirectory();
// The user's downloads directory, or an empty text when the platform gives none.
QString downloadsDirectory();
// Joins a file name to a directory with the platform's separator.
QString join(const QString& directory, const QString& name);

void setSupportDirectoryForTests(const QString& path);
void setDownloadsDirectoryForTests(const QString& path);
} // namespace Paths
