#include "app/Application.h"
#include "app/FirstFrameReport.h"
#include "app/ServerPreparation.h"
#include "core/CommandLine.h"
#include "core/InstanceLock.h"
#include "core/Language.h"
#include "core/LogFile.h"
#include "core/LogLine.h"
#include "core/MemoryTuning.h"
#include "core/Paths.h"
#include "core/PrivateFiles.h"
#include "core/QuitOnSignal.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "store/JournalSender.h"
#include "ui/CheckedAccessibleWidget.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

namespace {
QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// A Windows program has no console of its own: its answers go to the one it was started from.
void attachParentConsole() {
#ifdef _WIN32
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

// Prints the help, the version or why the line is refused; gives the exit status, or nothing to
// start the window.
std::optional<int> answerCommandLine(const CommandLineRequest& request) {
    switch (request.action) {
    case CommandLineRequest::Action::Run:
    case CommandLineRequest::Action::PrepareServer:
        return std::nullopt;
    case CommandLineRequest::Action::ShowHelp:
    case CommandLineRequest::Action::ShowVersion:
        attachParentConsole();
        std::fputs(request.text.toLocal8Bit().append('\n').constData(), stdout);
        return 0;
    case CommandLineRequest::Action::Refuse:
        std::fputs(request.text.toLocal8Bit().append('\n').constData(), stderr);
        return 2;
    }
    return std::nullopt;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Boutiquier"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BOUTIQUIER_VERSION));
    // --help and --version answer before any window system is touched (no display needed), and
    // the administrator's step on a server runs without a window.
    const CommandLineRequest request = readCommandLine(argumentsOf(argc, argv), false);
    if (request.action == CommandLineRequest::Action::PrepareServer) {
        attachParentConsole();
        const QCoreApplication console(argc, argv);
        return prepareServerFromCommandLine(request.text, request.ownerAccount);
    }
    if (const auto status = answerCommandLine(request))
        return *status;
    keepFreedMemoryForReuse();
    // A shop's figures are its owner's: nothing this process makes is readable by other accounts.
    PrivateFiles::restrictNewFiles();
    // The web engine, loaded later on demand, shares the application's OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    quitOnTerminationSignals();
    // Qt has taken its own options out: what is left must be ours.
    if (const auto status = answerCommandLine(readCommandLine(QCoreApplication::arguments(), true)))
        return *status;
    QGuiApplication::setDesktopFileName(QStringLiteral(BOUTIQUIER_APP_ID));
    // The icon of every window, at each size a desktop asks for; desktops that take it from the
    // installed desktop file find it by the name above.
    QApplication::setWindowIcon(windowIcon());
    installUiLanguage(uiLanguageFor(QLocale::system()));
    applyLook();
    CheckedAccessibleWidget::install();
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
            const QString text =
                QCoreApplication::translate("main", "Boutiquier est déjà ouvert, mais ne répond pas.");
            logLine(text);
            QMessageBox::warning(nullptr, QStringLiteral("Boutiquier"), text);
            return 0;
        }
        // The log is this copy's alone: opened once the instance lock is held.
        LogFile::install(Paths::supportDirectory());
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
    JournalSender::stopAllInBackground(); // what they had not sent waits in the journals
    ImportWorker::shutdown();
    DatabaseWorker::shutdown();
    ServerWorker::shutdown();
    return status;
}
