#pragma once

#include <QString>

// `boutiquier --preparer-serveur CONNEXION [--compte-proprietaire NOM]`: the administrator's one
// step on a server, run without a window. The database the connection string names is made when
// the server does not hold it; its tables are made or upgraded and given to the owner role (see
// ServerRights); the shop owner's login account `ownerAccount` is made when missing, its password
// asked on the console (ConsolePassword), and given the owner's rights and the right to make
// tills' accounts, so that everything after is done from the window. Says what was done, what to
// write in pg_hba.conf and what TLS needs, or why it failed, in French on the console; gives the
// exit status. A QCoreApplication must exist.
int prepareServerFromCommandLine(const QString& connectionString, const QString& ownerAccount);
