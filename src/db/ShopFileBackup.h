#pragma once

#include "db/BackupNames.h"
#include "model/Boutique.h"
#include "model/LocalDateTime.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// A consistent copy of the database file `source` (SQLite's online backup, through the program's
// own connection when it is open) at `target`, in rollback-journal mode; the newer copy of the
// same name replaces the older, and nothing of a failed copy stays. Database worker only.
void copyShopFile(const QString& source, const QString& target);

// Where a backup of `shop` made at `when` goes: "<shop>_<ddyyyyMM_HHmmss>_backup_articles.db" in the
// downloads directory. Throws when there is none.
QString backupTarget(const Boutique& shop, const LocalDateTime& when);
// `target`, or the first of "…-2.db", "…-3.db" that no file uses: a backup never replaces a file.
// Database worker only (where backups are written, one at a time).
QString unusedBackupTarget(const QString& target);

// Copies a shop's database into the downloads directory with SQLite's online backup, after every
// statement already issued on it; gives the full path of the copy. Throws on failure.
QCoro::Task<QString> backupShopFile(Boutique shop, LocalDateTime when);

struct RestoreResult {
    QString target;
    std::optional<QString> setAside; // the former file, when there was one
};

// Checks that `source` is a shop database the program can open: an SQLite file, whole, of the
// program's version, with a table "articles" of the seven columns. Throws with the reason.
QCoro::Task<> checkRestoreSource(QString source);

// How many lines a restore puts in and takes away: the checked source's lines, and the lines of
// the shop's file `shopFile` now (none when it has no file, or no file is given: a server shop).
struct RestoreLineCounts {
    std::int64_t sourceLines = 0;
    std::optional<std::int64_t> shopLines;
};
QCoro::Task<RestoreLineCounts> countRestoreLines(QString source, QString shopFile);

// Replaces a shop's database by a checked copy of `source`. The former file is set aside under a
// name never used before ("<id>_backup_<time>.db", "-2"… when taken), with whatever its journal
// held; it is never lost. Throws on failure, leaving the shop's file as it was.
QCoro::Task<RestoreResult> restoreShopFile(Boutique shop, QString source, LocalDateTime when);

// Removes what copies and restores cut short by a crash or a kill left behind: only the program's
// own names ("….db.partiel" beside a copy in the application folder, its "sauvegardes" folder and
// the downloads folder; "….db.restauration-…" beside a shop's file), with their journals. Only
// at start, once this copy holds the instance lock: no other copy can be writing them. Gives the
// paths removed.
QStringList removeUnfinishedCopies();
