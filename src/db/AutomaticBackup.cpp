#include "db/AutomaticBackup.h"

#include "core/Paths.h"
#include "core/PrivateFiles.h"
#include "db/DatabaseFiles.h"
#include "db/DatabaseWorker.h"
#include "db/ShopFileBackup.h"
#include "db/ShopFileFormat.h"
#include "db/StockDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

QString automaticBackupName(const QString& shopId, const LocalDateTime& when) {
    return shopId + QLatin1Char('_') + when.date().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".db");
}

namespace {
// Only this shop's copies, by their exact names: nothing else in the folder is touched.
QRegularExpression ownCopyName(const QString& shopId) {
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(shopId) +
                              QStringLiteral("_\\d{8}\\.db$"));
}

// The shop's copies in `folder` but `except`, the oldest made first.
std::vector<std::pair<QDateTime, QString>> copiesByTime(const QString& folder, const QString& shopId,
                                                        const QString& except = {}) {
    const QRegularExpression ownCopy = ownCopyName(shopId);
    std::vector<std::pair<QDateTime, QString>> copies;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (ownCopy.match(name).hasMatch() && Paths::join(folder, name) != except)
            copies.emplace_back(QFileInfo(Paths::join(folder, name)).lastModified(), name);
    std::sort(copies.begin(), copies.end());
    return copies;
}
} // namespace

std::optional<QString> newestAutomaticBackup(const QString& shopId) {
    const QString folder = automaticBackupFolder();
    const auto copies = copiesByTime(folder, shopId);
    if (copies.empty())
        return std::nullopt;
    return Paths::join(folder, copies.back().second);
}

std::optional<QDate> copyDayAfter(const QString& shopId, const QDate& today) {
    std::optional<QDate> latest;
    const QRegularExpression ownCopy = ownCopyName(shopId);
    for (const QString& name : QDir(automaticBackupFolder()).entryList(QDir::Files)) {
        if (!ownCopy.match(name).hasMatch())
            continue;
        const QDate day = QDate::fromString(name.right(11).left(8), QStringLiteral("yyyyMMdd"));
        if (day.isValid() && day > today && (!latest || day > *latest))
            latest = day;
    }
    return latest;
}

QCoro::Task<std::optional<QString>> backUpShopIfDue(QString shopId, LocalDateTime now) {
    const QString source = StockDatabase::shopFilePath(shopId); // refuses an unsafe id
    const QString folder = automaticBackupFolder();
    const QString target = Paths::join(folder, automaticBackupName(shopId, now));
    auto work = DatabaseWorker::instance().run([shopId, source, folder, target]() -> std::optional<QString> {
        if (QFileInfo::exists(target) || !QFileInfo::exists(source))
            return std::nullopt;
        // A file the shop could not be opened from is never copied as if it were the shop: its
        // copy would push a good one out.
        ShopFileFormat::refuseEmptied(source);
        ShopFileFormat::check(DatabaseFiles::FileDatabase(source, false).db, source);
        PrivateFiles::makeFolder(folder);
        copyShopFile(source, target);
        // The copy just made always stays; of the others, the most recently made ones (by the
        // files' times, not the dates in their names: a clock set back makes a name that sorts
        // first) fill the rest.
        const auto others = copiesByTime(folder, shopId, target);
        for (std::size_t i = 0; i + kKeptAutomaticBackups - 1 < others.size(); ++i)
            QFile::remove(Paths::join(folder, others[i].second));
        return target;
    });
    co_return co_await std::move(work);
}

QCoro::Task<std::vector<AutomaticCopy>> listAutomaticBackups(QString shopId) {
    StockDatabase::shopFilePath(shopId); // refuses an unsafe id
    auto work = DatabaseWorker::instance().run([shopId] {
        const QString folder = automaticBackupFolder();
        std::vector<AutomaticCopy> listed;
        const auto copies = copiesByTime(folder, shopId);
        for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
            AutomaticCopy item{Paths::join(folder, copy->second), copy->first, std::nullopt};
            try {
                item.lines = DatabaseFiles::FileDatabase(item.path).lineCount();
            } catch (const std::exception&) {
                // Listed all the same, as unreadable: restoring it says why.
            }
            listed.push_back(std::move(item));
        }
        return listed;
    });
    co_return co_await std::move(work);
}
