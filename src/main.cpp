/*
 * Starts the application, runs its event loop and takes it down in order; a startup that throws is
 * reported, shown to the user and ends with status 1.
 */
#include "app/Application.h"
#include "app/LogLine.h"
#include "app/RunDetached.h"
#include "db/DatabaseWorker.h"

#include <QApplication>
#include <QWidget>

#include <exception>

int main(int argc, char* argv[]) {
    keepFreedMemoryForReuse();
    // The web engine, loaded later on demand, shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Boutiquier"));
    applyLook();
    QWidget* window = nullptr;
    try {
        window = startApplication();
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        reportUnhandled(std::current_exception());
        showStartupFailure(reason);
        return 1;
    }
    if (qEnvironmentVariableIsSet("BOUTIQUIER_REPORT_FIRST_FRAME"))
        reportFirstFrameAndQuit(window); // used by the benchmark
    const int status = app.exec();
    // The window goes while the QApplication it needs still exists, and before the database worker
    // is shut down.
    delete window;
    DatabaseWorker::shutdown();
    return status;
}
