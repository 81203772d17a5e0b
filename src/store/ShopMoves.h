#pragma once

#include "model/Boutique.h"
#include "model/LocalDateTime.h"

#include <QCoroTask>

// A shop going from its file to a server, or back. Every line goes with its id, in one
// transaction, read back and compared before it is committed; only then does the shop's record
// change. What is left behind is never touched.

// The file's lines to `server` (which must hold none of that shop's); the file stays as it is.
QCoro::Task<Boutique> moveShopToServer(Boutique shop, QString server);
// The server's lines into a new file for the shop (a file already there is set aside first,
// never replaced); the server's lines stay.
QCoro::Task<Boutique> bringShopHome(Boutique shop);

// A server shop's backup: its lines, with their ids, in a SQLite file of the same format as a local
// shop's backup, where backupTarget says; gives its path.
QCoro::Task<QString> backupServerShop(Boutique shop, LocalDateTime when);

// Replaces a server shop's lines by those of the shop file `source` (checked first), in one
// transaction. The lines it had are kept first in a file of the application folder,
// "<id>_backup_<time stamp>.db", whose path is given.
QCoro::Task<QString> restoreServerShop(Boutique shop, QString source, LocalDateTime when);
