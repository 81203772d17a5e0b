#pragma once

#include "db/Connection.h"

#include <QString>

#include <map>

// Keeps at most one open connection per file path. Worker thread only.
class ConnectionFactory final {
  public:
    static ConnectionFactory& instance();

    // The open connection of `path`, or a new one: the file and its missing parent directories are
    // created, and the schema version is checked in one exclusive transaction. A relative path is
    // refused (DatabaseError): a database is always named by its whole path.
    // `deferLabelSums`: a file without this version's label sums (another program's) opens at once,
    // its sums and label indexes left to LabelSums::complete (the shop shown in the window). Without
    // it, the connection given always has them, built now when an opening deferred them.
    ConnectionPtr open(const QString& path, bool deferLabelSums = false);
    // Forgets the connection of `path`: it closes now when nobody else holds it, else when its
    // last holder lets it go (a read or a save still running on it ends normally).
    void release(const QString& path);
    // Closes and forgets the connection of `path` now, whoever holds it (before its file is
    // replaced or moved): a holder's next statement fails with the reason.
    void close(const QString& path);
    bool hasOpen(const QString& path) const { return m_connections.count(path) != 0; }
    ConnectionPtr find(const QString& path) const;
    void closeAll();
    // A connection of its own to the existing file `path`, never shared nor kept (a write over two
    // files): the other connections see its writes as another writer's. The schema is not checked.
    static ConnectionPtr openApart(const QString& path);

  private:
    std::map<QString, ConnectionPtr> m_connections;
};

// The connection of a file for a moment (a shop that may not be the open one): the open one when
// there is, else one opened (the schema brought up to date) and closed again when this goes.
class BorrowedConnection final {
  public:
    explicit BorrowedConnection(QString path);
    ~BorrowedConnection();
    BorrowedConnection(const BorrowedConnection&) = delete;
    BorrowedConnection& operator=(const BorrowedConnection&) = delete;

    Connection& operator*() const { return *m_connection; }
    const ConnectionPtr& get() const { return m_connection; }

  private:
    QString m_path;
    ConnectionPtr m_connection;
    bool m_opened = false;
};
