#include "core/CommandLine.h"
#include "core/Paths.h"
#include "support/TempSupportDir.h"

#include <gtest/gtest.h>

using Action = CommandLineRequest::Action;

class CommandLineTest : public TempSupportDir {};

TEST_F(CommandLineTest, HelpAndVersionAnswerWithoutStarting) {
    struct Case {
        QStringList arguments;
        bool qtOptionsRemoved;
        Action action;
    };
    const std::vector<Case> cases{
        {{"boutiquier"}, true, Action::Run},
        {{"boutiquier", "--help"}, false, Action::ShowHelp},
        {{"boutiquier", "-h"}, false, Action::ShowHelp},
        {{"boutiquier", "--version"}, false, Action::ShowVersion},
        {{"boutiquier", "-v"}, true, Action::ShowVersion},
        {{"boutiquier", "-platform", "offscreen", "--version"}, false, Action::ShowVersion},
        // Qt's own options are left to Qt; once Qt has taken them, anything else is refused.
        {{"boutiquier", "-platform", "offscreen"}, false, Action::Run},
        {{"boutiquier", "--vite"}, false, Action::Run},
        {{"boutiquier", "--vite"}, true, Action::Refuse},
        {{"boutiquier", "fichier.db"}, true, Action::Refuse},
        {{"boutiquier", "--preparer-serveur", "host=serveur dbname=boutiques"}, false, Action::PrepareServer},
        {{"boutiquier", "--preparer-serveur", "host=serveur", "encore"}, true, Action::Refuse},
        {{"boutiquier", "--preparer-serveur", "host=serveur", "--compte-proprietaire", "gerant"},
         false,
         Action::PrepareServer},
        {{"boutiquier", "--preparer-serveur", "host=serveur", "--compte-proprietaire"},
         false,
         Action::Refuse},
        {{"boutiquier", "--compte-proprietaire", "gerant"}, false, Action::Refuse},
        {{"boutiquier", "--compte-proprietaire", "gerant"}, true, Action::Refuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readCommandLine(c.arguments, c.qtOptionsRemoved).action, c.action)
            << c.arguments.join(' ').toStdString() << " " << c.qtOptionsRemoved;
}

TEST_F(CommandLineTest, TheServersStepTakesItsConnectionString) {
    const CommandLineRequest request =
        readCommandLine({"boutiquier", "--preparer-serveur", "host=serveur dbname=boutiques"}, false);
    EXPECT_EQ(request.text, QStringLiteral("host=serveur dbname=boutiques"));
    EXPECT_TRUE(
        readCommandLine({"boutiquier", "--help"}, false).text.contains("--preparer-serveur CONNEXION"));
}

// The shop owner's login account the step makes: its name given, or the default one; an option
// left without its value, or given without the step, says so.
TEST_F(CommandLineTest, TheServersStepTakesTheOwnersAccountName) {
    struct Case {
        QStringList arguments;
        QString ownerAccount;
        QString refusal;
    };
    const std::vector<Case> cases{
        {{"boutiquier", "--preparer-serveur", "host=serveur"}, "boutiquier_gerant", {}},
        {{"boutiquier", "--compte-proprietaire", "gerant_nord", "--preparer-serveur", "host=serveur"},
         "gerant_nord",
         {}},
        {{"boutiquier", "--preparer-serveur", "host=serveur", "--compte-proprietaire=gerant_sud"},
         "gerant_sud",
         {}},
        {{"boutiquier", "--preparer-serveur", "host=serveur", "--compte-proprietaire"},
         {},
         "boutiquier : il manque le nom du compte après --compte-proprietaire\nVoir « boutiquier --help »."},
        {{"boutiquier", "--preparer-serveur"},
         {},
         "boutiquier : il manque la chaîne de connexion après --preparer-serveur\nVoir « boutiquier --help "
         "»."},
        {{"boutiquier", "--compte-proprietaire", "gerant"},
         {},
         "boutiquier : --compte-proprietaire ne sert qu’avec --preparer-serveur\nVoir « boutiquier --help "
         "»."},
    };
    for (const Case& c : cases) {
        const CommandLineRequest request = readCommandLine(c.arguments, false);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(request.action, Action::PrepareServer);
            EXPECT_EQ(request.text, QStringLiteral("host=serveur"));
            EXPECT_EQ(request.ownerAccount, c.ownerAccount);
        } else {
            EXPECT_EQ(request.action, Action::Refuse);
            EXPECT_EQ(request.text, c.refusal);
        }
    }
    EXPECT_TRUE(readCommandLine({"boutiquier", "--help"}, false).text.contains("--compte-proprietaire NOM"));
}

TEST_F(CommandLineTest, TheTextsAreFrenchAndSayWhereTheDataLives) {
    EXPECT_EQ(readCommandLine({"boutiquier", "--version"}, false).text,
              QStringLiteral("Boutiquier ") + QStringLiteral(BOUTIQUIER_VERSION));
    const QString help = readCommandLine({"boutiquier", "--help"}, false).text;
    EXPECT_TRUE(help.startsWith("Utilisation : boutiquier [options]"));
    // The folders come from supportDir(), so the help must print the paths in force for this run,
    // not a fixed text.
    for (const QString& expected :
         {QStringLiteral("--help"), QStringLiteral("--version"),
          QStringLiteral("Affiche la version et quitte."), QStringLiteral("Où sont les données"),
          supportDir(), supportDir() + QStringLiteral("/sauvegardes")})
        EXPECT_TRUE(help.contains(expected)) << expected.toStdString();
    const QString refused = readCommandLine({"boutiquier", "--vite"}, true).text;
    // The refusal names the option without its dashes: "--vite" is reported as "vite".
    EXPECT_EQ(refused, "boutiquier : option inconnue : vite\nVoir « boutiquier --help ».");
}

// Without a home folder the program has nowhere to keep its data: it says so instead of making its
// folder at the root of the disk.
TEST(PathsTest, NoHomeFolderIsSaidInsteadOfUsingTheRootOfTheDisk) {
#ifndef Q_OS_WIN
    // The environment belongs to the whole process, so HOME is saved here and put back for the
    // tests that follow.
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    try {
        Paths::supportDirectory();
        // ADD_FAILURE() records the failure and carries on, so HOME is still restored below.
        ADD_FAILURE() << "a folder was given without a home folder";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("dossier personnel"), std::string::npos) << error.what();
    }
    qputenv("HOME", home);
    // The same call has to succeed once HOME is back, so an earlier failure must not be
    // remembered.
    EXPECT_FALSE(Paths::supportDirectory().isEmpty());
#endif
}
