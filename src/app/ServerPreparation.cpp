#include "app/ServerPreparation.h"

#include "core/RunDetached.h"
#include "core/WaitForTask.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/ServerRights.h"

#include <QCoreApplication>

#include <cstdio>

int prepareServerFromCommandLine(const QString& connectionString) {
    int status = 0;
    try {
        auto preparing = ServerWorker::instance().run([connectionString] {
            ServerConnection connection(connectionString);
            prepareServerForTills(connection);
        });
        waitForTask(std::move(preparing));
        const QString done =
            QCoreApplication::translate(
                "ServerPreparation",
                "✅ Serveur préparé : les tables de Boutiquier appartiennent au rôle « %1 » ; donnez à "
                "chaque caisse un compte membre du rôle « %2 » et ses boutiques dans la table « %3 », "
                "par exemple :\n  CREATE ROLE caisse_nord LOGIN PASSWORD '…' IN ROLE %2;\n  INSERT INTO "
                "%3 (caisse, boutique) VALUES ('caisse_nord', 'identifiant-de-la-boutique'); -- ou '*' : "
                "toutes")
                .arg(QString::fromLatin1(ServerRights::kOwnerRole),
                     QString::fromLatin1(ServerRights::kTillsRole),
                     QString::fromLatin1(ServerRights::kAccessTable));
        std::fputs(done.toLocal8Bit().append('\n').constData(), stdout);
    } catch (...) {
        const QString failed = QCoreApplication::translate("ServerPreparation", "❌ Serveur non préparé : %1")
                                   .arg(errorText(std::current_exception()));
        std::fputs(failed.toLocal8Bit().append('\n').constData(), stderr);
        status = 1;
    }
    ServerWorker::shutdown();
    return status;
}
