#pragma once

#include "db/ServerDirectory.h"
#include "model/Boutique.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <vector>

class ServerConnection;

// What this till does with the shops its servers hold (db/ServerDirectory): list them to join one,
// find those of the company it does not have yet, follow the names other tills give them, and say
// when one was removed from its server.

// The shops of `server` its account may open, read on a connection of its own with `password` when
// one is typed (else libpq's password file). Throws in French: a server without this program's
// tables is said so, with the step that prepares it.
QCoro::Task<std::vector<ServerDirectory::Shop>> readServerShops(QString server, QString password = {});

// The shops of the servers `shops` are on (one read per server) that are not among them, removed
// ones left out, each with its server's connection string, in the servers' order. A server that
// does not answer gives none.
QCoro::Task<std::vector<Boutique>> serverShopsNotHere(std::vector<Boutique> shops);

// The names and towns of `shops` as their servers hold them (one read per server): the records
// that differ are stored (storeServerNames) and given back changed; a shop its server holds unnamed
// (lines older than the server's list) is named there as this till names it; a shop removed from
// its server is in `removed`. A server that does not answer changes nothing.
struct FollowedNames {
    std::vector<Boutique> shops;
    QSet<QString> removed;
    bool renamed = false;
};
QCoro::Task<FollowedNames> followServerNames(std::vector<Boutique> shops);

// "La boutique « X » a été supprimée du serveur…" when `shopId` is marked removed on the server,
// else empty (also on a server without the list of shops, or whose list the account may not read).
// Throws only when the link is lost. Server worker.
QString removedShopNote(ServerConnection& connection, const QString& shopId);
