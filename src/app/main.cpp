#include "app/Application.h"
#include "app/FirstFrameReport.h"
#include "core/InstanceLock.h"
#include "core/LogLine.h"
#include "core/MemoryTuning.h"
#include "core/Paths.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>
#include <memory>

int main(int argc, char* argv[]) {
    keepFreedMemoryForReuse();
    // The web engine, loaded later on demand, shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Boutiquier"));
    applyLook();
    QWidget* window = nullptr;
    std::unique_ptr<InstanceLock> instance;
    try {
        // One running copy per account: a second start shows the first one's window and ends.
        instance = std::make_unique<InstanceLock>(Paths::supportDirectory());
        if (!instance->acquire()) {
            if (instance->askRunningCopyToShow()) {
                logLine(QStringLiteral("Boutiquier est déjà ouvert : sa fenêtre est affichée."));
                return 0;
            }
            // The user started the program and sees nothing else: say why.
            const QString text = QStringLiteral("Boutiquier est déjà ouvert, mais ne répond pas.");
            logLine(text);
            QMessageBox::warning(nullptr, QStringLiteral("Boutiquier"), text);
            return 0;
        }
        window = startApplication();
        instance->onShowRequested([window] {
            window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            window->show();
            window->raise();
            window->activateWindow();
        });
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        reportUnhandled(std::current_exception());
        showStartupFailure(reason);
        return 1;
    }
    if (qEnvironmentVariableIsSet("BOUTIQUIER_REPORT_FIRST_FRAME"))
        reportFirstFrameAndQuit(window); // used by the benchmark
    const int status = app.exec();
    delete window;
    DatabaseWorker::shutdown();
    return status;
}
