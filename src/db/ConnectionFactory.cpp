#include "db/ConnectionFactory.h"
#include "core/PrivateFiles.h"

#include "db/ArticleSchema.h"
#include "db/LabelSums.h"
#include "db/ShopFileFormat.h"
#include "db/ShopHistory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

ConnectionFactory& ConnectionFactory::instance() {
    static ConnectionFactory factory;
    return factory;
}

ConnectionPtr ConnectionFactory::find(const QString& path) const {
    const auto it = m_connections.find(path);
    return it == m_connections.end() ? nullptr : it->second;
}

namespace {
// A database is always named by its whole path: a relative one would be made wherever the program
// happens to run (a shop's id taken for its file's path ends up beside the program).
void refuseRelative(const QString& path) {
    if (QDir::isRelativePath(path))
        throw DatabaseError(
            QCoreApplication::translate("ConnectionFactory", "chemin de fichier relatif refusé : « %1 »")
                .arg(path)
                .toStdString());
}
} // namespace

ConnectionPtr ConnectionFactory::openApart(const QString& path) {
    refuseRelative(path);
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionPtr connection(new Connection(path, db));
    if (rc != SQLITE_OK)
        connection->fail("open " + path.toStdString());
    prepareConnection(db);
    return connection;
}

BorrowedConnection::BorrowedConnection(QString path) : m_path(std::move(path)) {
    ConnectionFactory& connections = ConnectionFactory::instance();
    m_connection = connections.find(m_path);
    if (m_connection) {
        LabelSums::complete(*m_connection);
    } else {
        m_connection = connections.open(m_path);
        m_opened = true;
    }
}

BorrowedConnection::~BorrowedConnection() {
    if (m_opened)
        ConnectionFactory::instance().release(m_path);
}

ConnectionPtr ConnectionFactory::open(const QString& path, bool deferLabelSums) {
    if (ConnectionPtr existing = find(path)) {
        if (!deferLabelSums)
            LabelSums::complete(*existing);
        return existing;
    }
    refuseRelative(path);
    // An emptied file is a lost shop, never a new one.
    ShopFileFormat::refuseEmptied(path);
    PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
    const bool made = !QFileInfo::exists(path);
    sqlite3* db = nullptr;
    // One thread uses each connection: SQLite need not lock around every call.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionPtr connection(new Connection(path, db));
    if (rc != SQLITE_OK)
        connection->fail("open " + path.toStdString());
    prepareConnection(db);
    try {
        inTransaction(*connection, "BEGIN EXCLUSIVE", [&] {
            // Nothing is written into a file that cannot be a shop's (a newer format, another
            // program's database): the reason is said and the file stays as it was.
            const ShopFileFormat::Kind kind = ShopFileFormat::check(connection->handle(), path);
            if (kind == ShopFileFormat::Kind::Blank)
                connection->execute(ArticleSchema::createTable());
            if (kind != ShopFileFormat::Kind::Current)
                connection->execute("PRAGMA user_version = " + std::to_string(ArticleSchema::kVersion));
            connection->execute(ArticleSchema::kCreateTransfers);
            // A file of another program: its lines read and shown at once, the indexes and sums
            // built afterwards (seconds for millions of lines).
            connection->labelSumsDeferred =
                deferLabelSums && kind != ShopFileFormat::Kind::Blank && !LabelSums::isInPlace(*connection);
            if (!connection->labelSumsDeferred)
                LabelSums::ensureWithIndexes(*connection);
            ShopHistory::ensure(*connection);
        });
    } catch (...) {
        connection->close();
        throw;
    }
    if (made)
        PrivateFiles::restrictFile(path);
    m_connections.emplace(path, connection);
    return connection;
}

void ConnectionFactory::release(const QString& path) {
    const auto it = m_connections.find(path);
    if (it == m_connections.end())
        return;
    if (it->second.use_count() == 1)
        it->second->close();
    m_connections.erase(it);
}

void ConnectionFactory::close(const QString& path) {
    const auto it = m_connections.find(path);
    if (it == m_connections.end())
        return;
    it->second->close();
    m_connections.erase(it);
}

void ConnectionFactory::closeAll() {
    for (auto& entry : m_connections)
        entry.second->close();
    m_connections.clear();
}
