#pragma once

#include <QString>

struct sqlite3;

// What a file must be for the program to take it as a shop's: checked before anything is written
// into it (opening, restoring, the day's copy), so that a file the program cannot use is said so
// in French and left as it was.
namespace ShopFileFormat {
enum class Kind {
    Blank,   // never given a version nor a table of lines: the shop's table is to be made
    Current, // a shop of this program's format
    Foreign, // a shop's table written by another program (no version yet): taken as it is
};

// What the file behind `db` holds; throws the reason, in French, when it cannot be a shop:
// a newer format than this program's, a versioned file without its table of lines, a column missing.
Kind check(sqlite3* db, const QString& path);

// A file of 0 bytes where a shop's file was (a power cut, a full disk, a copying tool): never a
// shop, never opened as a new one.
bool isEmptied(const QString& path);
// Throws the reason, in French, when the file at `path` is emptied.
void refuseEmptied(const QString& path);
} // namespace ShopFileFormat
