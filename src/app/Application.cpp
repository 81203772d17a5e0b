#include "app/Application.h"

#include "app/AppRoot.h"
#include "core/RunDetached.h"
#include "core/WaitForTask.h"
#include "db/DatabaseWorker.h"
#include "db/ShopFileBackup.h"
#include "store/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScreen>

#include <exception>

QWidget* startApplication() {
    waitForTask(prepareStorage());
    // This copy holds the instance lock: what a killed copy or restore left is nobody's. Removed
    // on the database worker, off the window's start, before any copy the worker is handed later.
    DatabaseWorker::instance().post([] { removeUnfinishedCopies(); });
    waitForTask(loadEntreprise());
    auto* root = new AppRoot;
    root->resize(AppRoot::startSize(root->screen()->availableGeometry().size()));
    root->show();
    // What waits in the journals of server shops (offline saves, a transfer's line) goes now.
    runDetached(sendWaitingJournals());
    return root;
}

void showStartupFailure(const QString& reason) {
    QMessageBox box(
        QMessageBox::Critical, QStringLiteral("Boutiquier"),
        QCoreApplication::translate("Application", "Boutiquier n’a pas pu démarrer.\n\n") + reason +
            QCoreApplication::translate("Application", "\n\nVos fichiers n’ont pas été modifiés."),
        QMessageBox::Ok);
    box.exec();
}
