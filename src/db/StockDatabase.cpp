#include "db/StockDatabase.h"

#include "core/LogLine.h"
#include "core/Paths.h"
#include "db/ConnectionFactory.h"
#include "db/LabelSums.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

StockDatabase& StockDatabase::instance() {
    return ProcessInstance<StockDatabase>::get();
}

QString StockDatabase::shopFilePath(const QString& shopId) {
    bool safe = !shopId.isEmpty() && shopId != QLatin1String("0") && !shopId.contains(QLatin1String("..")) &&
                shopId.size() <= 200 && !shopId.startsWith(QLatin1Char('.')) &&
                !shopId.endsWith(QLatin1Char(' '));
    // Checked one UTF-16 unit at a time, for control characters and for separators or wildcards:
    // "a/b" is refused at its second character.
    for (const QChar c : shopId)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\<>:\"|?*").contains(c))
            safe = false;
    if (!safe)
        throw std::runtime_error(
            QCoreApplication::translate(
                "StockDatabase",
                "Identifiant de boutique refusé : « %1 » ne peut pas nommer un fichier de ce dossier.")
                .arg(shopId)
                .toStdString());
    return Paths::join(Paths::supportDirectory(), shopId + QStringLiteral(".db"));
}

QCoro::Task<ConnectionPtr> StockDatabase::database(QString shopId, bool deferLabelSums) {
    if (shopId.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate(
                "StockDatabase", "⚠️ Aucune boutique sélectionnée — impossible d'ouvrir la base !")
                .toStdString());
    if (m_connection && m_shopId == shopId) {
        ConnectionPtr held = m_connection; // g++ 12 would move from a member named in co_return
        if (!deferLabelSums && held->labelSumsDeferred) {
            auto building = DatabaseWorker::instance().run([held] { LabelSums::complete(*held); });
            co_await std::move(building);
        }
        co_return held;
    }
    const QString path = shopFilePath(shopId); // refused before the held connection is let go
    if (m_connection) {
        ConnectionPtr previous = std::move(m_connection);
        m_connection.reset();
        m_shopId.reset();
        // A read or a save of the shop left that still runs ends normally: the connection closes
        // with its last holder.
        auto work = DatabaseWorker::instance().run(
            [path = previous->path()] { ConnectionFactory::instance().release(path); });
        co_await std::move(work);
    }
    auto work2 = DatabaseWorker::instance().run(
        [path, deferLabelSums] { return ConnectionFactory::instance().open(path, deferLabelSums); });
    ConnectionPtr connection = co_await std::move(work2);
    m_connection = connection;
    m_shopId = shopId;
    co_return connection;
}

QCoro::Task<> StockDatabase::closeDatabase() {
    if (!m_connection)
        co_return;
    ConnectionPtr connection = std::move(m_connection);
    m_connection.reset();
    m_shopId.reset();
    auto work3 = DatabaseWorker::instance().run(
        [path = connection->path()] { ConnectionFactory::instance().release(path); });
    co_await std::move(work3);
}

QCoro::Task<> StockDatabase::closeShopConnections(QString shopId) {
    const QString path = shopFilePath(shopId);
    // Compared by path, and only the holder's own reference is dropped here; the factory is asked
    // to close the file's connections even when another shop is held.
    if (m_connection && m_connection->path() == path) {
        m_connection.reset();
        m_shopId.reset();
    }
    auto work4 = DatabaseWorker::instance().run([path] { ConnectionFactory::instance().close(path); });
    co_await std::move(work4);
}

QCoro::Task<> StockDatabase::createShopDatabase(QString shopId) {
    const QString path = shopFilePath(shopId);
    if (QFileInfo::exists(path)) {
        logLine(QStringLiteral("⚠️ Base déjà existante pour la boutique ") + shopId);
        co_return;
    }
    // The connection opened here is not kept in the holder, so the shop in use stays as it is.
    auto work5 = DatabaseWorker::instance().run([path] { ConnectionFactory::instance().open(path); });
    co_await std::move(work5);
    logLine(QStringLiteral("✅ Base créée pour la boutique ") + shopId + QStringLiteral(" : ") + path);
}
