#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for: start, or only print the help or the version. Read before the
// window system is touched, so that `boutiquier --version` works without a display.
struct CommandLineRequest {
    // PrepareServer: the administrator's step on a server (`--preparer-serveur CONNEXION`).
    enum class Action { Run, ShowHelp, ShowVersion, Refuse, PrepareServer };
    Action action = Action::Run;
    // The help, the version, why the line is refused (French), or the server's connection string.
    QString text;
    // PrepareServer: the shop owner's login account the step makes (`--compte-proprietaire NOM`).
    QString ownerAccount = {};
    static constexpr const char* kDefaultOwnerAccount = "boutiquier_gerant";
};

// `arguments` as main gets them, the program's name first. Options that Qt itself reads
// (-platform, -style…) are refused here only when `qtOptionsRemoved`: QApplication takes them out
// first.
CommandLineRequest readCommandLine(const QStringList& arguments, bool qtOptionsRemoved);

// "Boutiquier 0.2.0".
QString versionText();
