#include "core/CommandLine.h"

#include "core/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <stdexcept>

namespace {
// Gives "(aucun)" both when the lookup throws, as the support folder's can, and when it returns an
// empty path, so the help can be printed even where a folder is unavailable.
QString placeOf(QString (*directory)()) {
    try {
        const QString path = directory();
        return path.isEmpty() ? QCoreApplication::translate("CommandLine", "(aucun)") : Paths::shown(path);
    } catch (const std::exception&) {
        return QCoreApplication::translate("CommandLine", "(aucun)");
    }
}

QString helpText(const QCommandLineParser&) {
    const QString data = placeOf(&Paths::supportDirectory);
    return QStringLiteral("Utilisation : boutiquier [options]\n"
                          "\n"
                          "%1 : le stock de vos boutiques (entrées, achats, ventes), les articles à\n"
                          "commander, les sauvegardes et les exports.\n"
                          "\n"
                          "Options :\n"
                          "  -h, --help     Affiche cette aide et quitte.\n"
                          "  -v, --version  Affiche la version et quitte.\n"
                          "  --preparer-serveur CONNEXION\n"
                          "                 Prépare un serveur PostgreSQL pour les caisses (une fois, par\n"
                          "                 son administrateur) : la base faite si elle manque, ses\n"
                          "                 tables données au rôle « boutiquier_proprietaire », les\n"
                          "                 droits d’une caisse au rôle « boutiquier_caisses », chaque\n"
                          "                 boutique réservée aux caisses de la table « boutiquier_acces »,\n"
                          "                 et le compte de connexion du propriétaire des boutiques (son\n"
                          "                 mot de passe demandé), qui donne ensuite leurs comptes aux\n"
                          "                 caisses depuis la fenêtre ; dit les lignes à ajouter dans\n"
                          "                 pg_hba.conf et ce que demande TLS ; puis quitte.\n"
                          "  --compte-proprietaire NOM\n"
                          "                 Avec --preparer-serveur : le nom du compte du propriétaire\n"
                          "                 (boutiquier_gerant sans cette option).\n"
                          "Les options de Qt (par exemple -platform ou -style) sont aussi acceptées.\n"
                          "\n"
                          "Où sont les données :\n"
                          "  %2\n"
                          "    les boutiques (un fichier SQLite chacune) et les préférences ;\n"
                          "  %3\n"
                          "    les sauvegardes automatiques de chaque jour (les 14 dernières) ;\n"
                          "  %4\n"
                          "    les sauvegardes faites avec « Sauvegarder » et les exports.\n")
        .arg(versionText(), data, Paths::shown(Paths::join(data, QStringLiteral("sauvegardes"))),
             placeOf(&Paths::downloadsDirectory));
}
} // namespace

QString versionText() {
    return QStringLiteral("Boutiquier ") + QStringLiteral(BOUTIQUIER_VERSION);
}

CommandLineRequest readCommandLine(const QStringList& arguments, bool qtOptionsRemoved) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("CommandLine", "Affiche cette aide et quitte."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Affiche la version et quitte."));
    const QCommandLineOption prepareServer(
        QStringLiteral("preparer-serveur"),
        QCoreApplication::translate("CommandLine",
                                    "Prépare un serveur PostgreSQL pour les caisses et quitte."),
        QStringLiteral("CONNEXION"));
    const QCommandLineOption ownerAccount(
        QStringLiteral("compte-proprietaire"),
        QCoreApplication::translate("CommandLine",
                                    "Avec --preparer-serveur : le compte de connexion du propriétaire "
                                    "des boutiques, fait s’il manque (%1 sans cette option).")
            .arg(QString::fromLatin1(CommandLineRequest::kDefaultOwnerAccount)),
        QStringLiteral("NOM"), QString::fromLatin1(CommandLineRequest::kDefaultOwnerAccount));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(prepareServer);
    parser.addOption(ownerAccount);
    const bool understood = parser.parse(arguments);
    if (parser.isSet(help))
        return {CommandLineRequest::Action::ShowHelp, helpText(parser)};
    if (parser.isSet(version))
        return {CommandLineRequest::Action::ShowVersion, versionText()};
    // The one option that takes a value, given none: said before any window system is touched
    // (the administrator's step runs where there may be no display).
    if (!understood && parser.unknownOptionNames().isEmpty()) {
        // A value is missing only after the last word.
        if (arguments.last().endsWith(QStringLiteral("-compte-proprietaire")))
            return {CommandLineRequest::Action::Refuse,
                    QCoreApplication::translate("CommandLine",
                                                "boutiquier : il manque le nom du compte après "
                                                "--compte-proprietaire\nVoir « boutiquier --help ».")};
        return {CommandLineRequest::Action::Refuse,
                QCoreApplication::translate("CommandLine",
                                            "boutiquier : il manque la chaîne de connexion après "
                                            "--preparer-serveur\nVoir « boutiquier --help ».")};
    }
    if (parser.isSet(prepareServer) && understood && parser.positionalArguments().isEmpty())
        return {CommandLineRequest::Action::PrepareServer, parser.value(prepareServer),
                parser.value(ownerAccount)};
    if (parser.isSet(ownerAccount) && understood)
        return {CommandLineRequest::Action::Refuse,
                QCoreApplication::translate("CommandLine",
                                            "boutiquier : --compte-proprietaire ne sert qu’avec "
                                            "--preparer-serveur\nVoir « boutiquier --help ».")};
    if (!understood && qtOptionsRemoved)
        return {CommandLineRequest::Action::Refuse,
                QCoreApplication::translate("CommandLine",
                                            "boutiquier : option inconnue : %1\nVoir « boutiquier --help ».")
                    .arg(parser.unknownOptionNames().join(QStringLiteral(", ")))};
    if (!parser.positionalArguments().isEmpty() && qtOptionsRemoved)
        return {CommandLineRequest::Action::Refuse,
                QCoreApplication::translate(
                    "CommandLine", "boutiquier : argument inattendu : %1\nVoir « boutiquier --help ».")
                    .arg(parser.positionalArguments().join(QStringLiteral(" ")))};
    return {};
}
