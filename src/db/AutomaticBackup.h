#pragma once

#include "db/BackupNames.h" // automaticBackupFolder()
#include "model/LocalDateTime.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The copies the program makes by itself: when a shop is opened, at most once a day, a consistent
// copy of its file goes to the "sauvegardes" folder of the application folder, named
// "<shop id>_<yyyyMMdd>.db"; the last kKeptAutomaticBackups copies of each shop stay, older ones
// of that shop go. A copy is restored like any file, with "Restaurer depuis un fichier SQLite".
inline constexpr int kKeptAutomaticBackups = 14;

// The copy's name for a shop on a day.
QString automaticBackupName(const QString& shopId, const LocalDateTime& when);

// Makes today's copy of the shop's file unless it exists (or the shop has no file yet), then
// removes the shop's copies beyond the newest kKeptAutomaticBackups. Gives the path of the copy
// made, nothing when none was due. Throws on failure.
QCoro::Task<std::optional<QString>> backUpShopIfDue(QString shopId, LocalDateTime now);

// The shop's most recently made copy in the folder (by the file's time), if any.
std::optional<QString> newestAutomaticBackup(const QString& shopId);
// The latest day named by the shop's copies when it is after `today` (the clock was set back
// since a copy was made), else nothing.
std::optional<QDate> copyDayAfter(const QString& shopId, const QDate& today);

// One of a shop's copies as restore offers it.
struct AutomaticCopy {
    QString path;
    QDateTime made;                    // the file's time: when the copy was made
    std::optional<std::int64_t> lines; // none: the copy cannot be read
};
// The shop's copies, the most recently made first, each with its number of lines (read on the
// database worker).
QCoro::Task<std::vector<AutomaticCopy>> listAutomaticBackups(QString shopId);
