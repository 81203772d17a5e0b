#include "app/ServerPreparation.h"

#include "app/ConsolePassword.h"
#include "core/RunDetached.h"
#include "core/WaitForTask.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ServerDatabaseCreation.h"
#include "db/ServerQueries.h"
#include "db/ServerRights.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {
void print(const QString& text) {
    std::fputs(text.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

// What the step found and did, for its last words.
struct Prepared {
    QString database;
    bool databaseMade = false;
    bool accountMade = false;
};

// A database's or an account's name as pg_hba.conf reads it: in double quotes when it holds
// anything but letters, digits and "_.-$", when it begins as a group or a file would, or when it
// is one of the file's key words.
QString hbaName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.$-]+$"));
    static const QStringList keywords{QStringLiteral("all"), QStringLiteral("sameuser"),
                                      QStringLiteral("samerole"), QStringLiteral("samegroup"),
                                      QStringLiteral("replication")};
    if (plain.match(name).hasMatch() && !keywords.contains(name))
        return name;
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// What the administrator writes in the server's files, and what becomes of the tills' accounts.
QString serverFilesText(const Prepared& prepared, const QString& ownerAccount) {
    const QString network = QStringLiteral("192.168.1.0/24");
    const QString database = hbaName(prepared.database);
    const QString tills = QLatin1Char('+') + QString::fromLatin1(ServerRights::kTillsRole);
    const QString owner = hbaName(ownerAccount);
    const qsizetype width = std::max(owner.size(), tills.size());
    auto line = [&](const QString& account) {
        return QStringLiteral("  hostssl  %1  %2  %3  scram-sha-256")
            .arg(database, account.leftJustified(width), network);
    };
    QString text =
        QCoreApplication::translate("ServerPreparation", "\nÀ ajouter dans pg_hba.conf, avant ses autres "
                                                         "lignes « host », puis rechargez PostgreSQL :") +
        QLatin1Char('\n') + line(owner) + QLatin1Char('\n') + line(tills) + QLatin1Char('\n') +
        QCoreApplication::translate("ServerPreparation",
                                    "(%1 est un exemple : écrivez le réseau de vos postes ; celui-ci "
                                    "va de 192.168.1.1 à 192.168.1.254.)")
            .arg(network) +
        QLatin1Char('\n') +
        QCoreApplication::translate(
            "ServerPreparation",
            "\nPour le chiffrement (TLS), dans postgresql.conf, puis redémarrez PostgreSQL :\n"
            "  ssl = on\n"
            "  ssl_cert_file = 'server.crt'\n"
            "  ssl_key_file = 'server.key'\n"
            "  listen_addresses = '*'   (ou l’adresse du serveur sur le réseau des postes)\n"
            "Le certificat du serveur (server.crt) doit porter le nom que les caisses donnent au "
            "serveur (le « host » de leur chaîne de connexion) ; sa clé (server.key) n’est lisible que "
            "par le compte postgres. Donnez à chaque caisse le fichier du certificat de l’autorité qui "
            "l’a signé : elle le choisit dans « Avancé ».") +
        QLatin1Char('\n') +
        QCoreApplication::translate("ServerPreparation",
                                    "\nDonnez à chaque caisse un compte fait dans la fenêtre de "
                                    "Boutiquier, page « Postes et droits », avec le compte « %1 ».")
            .arg(ownerAccount);
    if (!prepared.databaseMade)
        text += QLatin1Char('\n') +
                QCoreApplication::translate("ServerPreparation",
                                            "Le compte qui possédait la base jusqu’ici, avec lequel les "
                                            "postes se connectaient, ne sert plus aux caisses.");
    return text;
}
} // namespace

int prepareServerFromCommandLine(const QString& connectionString, const QString& ownerAccount) {
    int status = 0;
    try {
        auto preparing = ServerWorker::instance().run([connectionString, ownerAccount] {
            ServerRights::refuseOwnerAccountName(ownerAccount);
            Prepared prepared;
            const std::unique_ptr<ServerConnection> connection =
                connectMakingDatabase(connectionString, [&](const QString& name) {
                    prepared.databaseMade = true;
                    print(QCoreApplication::translate("ServerPreparation", "🆕 Base « %1 » créée.").arg(name));
                });
            // The password asked before anything changes, outside any transaction (the server ends
            // one left waiting).
            std::string verifier;
            if (!ServerRights::accountExists(*connection, ownerAccount))
                verifier =
                    ServerRights::passwordVerifier(*connection, ownerAccount, askNewPassword(ownerAccount));
            prepareServerForTills(*connection);
            prepared.accountMade = ServerRights::ensureOwnerAccount(*connection, ownerAccount, verifier);
            prepared.database = QString::fromUtf8(connection->query("SELECT current_database()").text(0, 0));
            return prepared;
        });
        const Prepared prepared = waitForTask(std::move(preparing));
        print(prepared.accountMade
                  ? QCoreApplication::translate("ServerPreparation",
                                                "🆕 Compte « %1 » créé : il donne aux caisses leurs "
                                                "comptes et leurs boutiques depuis la fenêtre.")
                        .arg(ownerAccount)
                  : QCoreApplication::translate("ServerPreparation",
                                                "👤 Compte « %1 » déjà là, gardé (son mot de passe "
                                                "aussi) ; ses droits sont vérifiés.")
                        .arg(ownerAccount));
        print(QCoreApplication::translate("ServerPreparation",
                                          "✅ Serveur préparé : les tables de la base « %1 » appartiennent "
                                          "au rôle « %2 », dont le compte « %3 » a les droits ; les "
                                          "comptes des caisses seront membres du rôle « %4 ».")
                  .arg(prepared.database, QString::fromLatin1(ServerRights::kOwnerRole), ownerAccount,
                       QString::fromLatin1(ServerRights::kTillsRole)) +
              QLatin1Char('\n') + serverFilesText(prepared, ownerAccount));
    } catch (...) {
        const QString failed = QCoreApplication::translate("ServerPreparation", "❌ Serveur non préparé : %1")
                                   .arg(errorText(std::current_exception()));
        std::fputs(failed.toLocal8Bit().append('\n').constData(), stderr);
        status = 1;
    }
    ServerWorker::shutdown();
    return status;
}
