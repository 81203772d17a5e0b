#pragma once

#include "model/LocalDateTime.h"

#include <QString>

// "ddyyyyMM_HHmmss": 17 May 2024 at 14:03:22 gives 17202405_140322.
QString backupTimeStamp(const LocalDateTime& when);
// A shop name made safe for a file name: characters that Windows or Linux refuse become "_", and
// a long name is cut between two characters to at most kMaxNameBytes bytes of UTF-8.
inline constexpr qsizetype kMaxNameBytes = 120;
QString safeFileNamePart(const QString& name);

// The folder of the copies the program makes by itself: "sauvegardes" in the application folder.
QString automaticBackupFolder();
