#include "db/BackupNames.h"

#include "core/Paths.h"

#include <QTextBoundaryFinder>

namespace {
QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Copies the whole database `from` into the file `targetPath` with the online backup API.
} // namespace

QString backupTimeStamp(const LocalDateTime& when) {
    const QDate date = when.date();
    const std::int64_t secondsOfDay = ((when.micros() / 1'000'000) % 86'400 + 86'400) % 86'400;
    return twoDigits(date.day()) + QString::number(date.year()).rightJustified(4, QLatin1Char('0')) +
           twoDigits(date.month()) + QLatin1Char('_') + twoDigits(int(secondsOfDay / 3600)) +
           twoDigits(int(secondsOfDay / 60 % 60)) + twoDigits(int(secondsOfDay % 60));
}

QString safeFileNamePart(const QString& name) {
    QString safe = name;
    for (QChar& c : safe)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\<>:\"|?*").contains(c))
            c = QLatin1Char('_');
    // File names hold at most 255 bytes (Linux) or 255 UTF-16 units (Windows): the name part is
    // cut, between two characters, so that the time stamp and the extensions always fit.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, safe);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        bytes += safe.mid(end, next - end).toUtf8().size();
        if (bytes > kMaxNameBytes)
            break;
        end = next;
    }
    return safe.left(end);
}

QString automaticBackupFolder() {
    return Paths::join(Paths::supportDirectory(), QStringLiteral("sauvegardes"));
}
