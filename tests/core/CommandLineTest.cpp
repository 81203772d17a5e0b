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

TEST_F(CommandLineTest, TheTextsAreFrenchAndSayWhereTheDataLives) {
    EXPECT_EQ(readCommandLine({"boutiquier", "--version"}, false).text,
              QStringLiteral("Boutiquier ") + QStringLiteral(BOUTIQUIER_VERSION));
    const QString help = readCommandLine({"boutiquier", "--help"}, false).text;
    EXPECT_TRUE(help.startsWith("Utilisation : boutiquier [options]"));
    for (const QString& expected :
         {QStringLiteral("--help"), QStringLiteral("--version"),
          QStringLiteral("Affiche la version et quitte."), QStringLiteral("Où sont les données"),
          supportDir(), supportDir() + QStringLiteral("/sauvegardes")})
        EXPECT_TRUE(help.contains(expected)) << expected.toStdString();
    const QString refused = readCommandLine({"boutiquier", "--vite"}, true).text;
    EXPECT_EQ(refused, "boutiquier : option inconnue : vite\nVoir « boutiquier --help ».");
}

// Without a home folder the program has nowhere to keep its data: it says so instead of making its
// folder at the root of the disk.
TEST(PathsTest, NoHomeFolderIsSaidInsteadOfUsingTheRootOfTheDisk) {
#ifndef Q_OS_WIN
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    try {
        Paths::supportDirectory();
        ADD_FAILURE() << "a folder was given without a home folder";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("dossier personnel"), std::string::npos) << error.what();
    }
    qputenv("HOME", home);
    EXPECT_FALSE(Paths::supportDirectory().isEmpty());
#endif
}
