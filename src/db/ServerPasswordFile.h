#pragma once

#include <QString>

// libpq's own password file, where a server's password is kept on this computer (never in the
// preferences): $PGPASSFILE, else ~/.pgpass (%APPDATA%/postgresql/pgpass.conf on Windows). libpq
// reads it at each connection; only its owner may read it.
namespace ServerPasswordFile {
QString path();
// The line libpq looks for when connecting with `connectionString`: host:port:database:user:password,
// ':' and '\' escaped; a part the string leaves out matches any ('*').
QString entryFor(const QString& connectionString, const QString& password);
// Writes the entry for `connectionString` first in the file, instead of a line for the same server,
// database and user (other lines kept as they are, after it, so that a wider line never hides it),
// the file put in place whole and readable by its owner only.
// Throws in French when it cannot.
void store(const QString& connectionString, const QString& password);
// Whether `connectionString` holds a password, read as libpq reads it (key=value or URI forms,
// percent-encoded or not); false for a string libpq cannot read.
bool holdsPassword(const QString& connectionString);
// Why libpq cannot read `connectionString` (an unknown keyword such as "PASSWORD", an unclosed
// quote, a malformed address), in French; empty when it reads. Such a string is never stored: it
// would fail only when first used, its secret kept meanwhile.
QString whyUnreadable(const QString& connectionString);
// Whether two connection strings reach the same place (every part but the password alike): a
// password taken out of a shop's string leaves its lines where they are.
bool samePlace(const QString& first, const QString& second);
} // namespace ServerPasswordFile
