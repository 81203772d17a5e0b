#pragma once

#include <QString>

// `boutiquier --preparer-serveur CONNEXION`: the administrator's step on a server (see
// ServerRights), run without a window. Says what was done, or why it failed, in French on the
// console; gives the exit status. A QCoreApplication must exist.
int prepareServerFromCommandLine(const QString& connectionString);
