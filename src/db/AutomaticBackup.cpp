#include "db/AutomaticBackup.h"

#include "core/Paths.h"
#include "db/DatabaseWorker.h"
#include "db/ShopFileBackup.h"
#include "db/StockDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString automaticBackupFolder() {
    return Paths::join(Paths::supportDirectory(), QStringLiteral("sauvegardes"));
}

QString automaticBackupName(const QString& shopId, const LocalDateTime& when) {
    return shopId + QLatin1Char('_') + when.date().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".db");
}

QCoro::Task<std::optional<QString>> backUpShopIfDue(QString shopId, LocalDateTime now) {
    const QString source = StockDatabase::shopFilePath(shopId); // refuses an unsafe id
    const QString folder = automaticBackupFolder();
    const QString target = Paths::join(folder, automaticBackupName(shopId, now));
    auto work = DatabaseWorker::instance().run([shopId, source, folder, target]() -> std::optional<QString> {
        if (QFileInfo::exists(target) || !QFileInfo::exists(source))
            return std::nullopt;
        copyShopFile(source, target);
        // Only this shop's copies, by their exact names: nothing else in the folder is touched.
        const QRegularExpression ownCopy(QStringLiteral("^") + QRegularExpression::escape(shopId) +
                                         QStringLiteral("_\\d{8}\\.db$"));
        QStringList copies;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
            if (ownCopy.match(name).hasMatch())
                copies << name;
        for (qsizetype i = 0; i + kKeptAutomaticBackups < copies.size(); ++i)
            QFile::remove(Paths::join(folder, copies[i]));
        return target;
    });
    co_return co_await std::move(work);
}
