#include "app/Application.h"

#include "app/AppRoot.h"
#include "app/Startup.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFont>
#include <QEvent>
#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace {
// Runs a task to its end in a local event loop, keeping its error.
void runToEnd(QCoro::Task<> task) {
    std::exception_ptr error;
    auto guarded = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(guarded());
    if (error)
        std::rethrow_exception(error);
}
} // namespace

void applyLook() {
    QFont font(QString::fromLatin1(Theme::textFont));
    font.setPixelSize(14);
    QApplication::setFont(font);
    qApp->setStyleSheet(Theme::styleSheet());
}

QWidget* startApplication() {
    runToEnd(prepareStorage());
    runToEnd(loadEntreprise());
    auto* root = new AppRoot;
    root->resize(1280, 800);
    root->show();
    return root;
}

void showStartupFailure(const QString& reason) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Boutiquier"),
                    QStringLiteral("Boutiquier n’a pas pu démarrer.\n\n") + reason +
                        QStringLiteral("\n\nVos fichiers n’ont pas été modifiés."),
                    QMessageBox::Ok);
    box.exec();
}

namespace {
class FirstFrameWatcher final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            std::printf("first-frame\n");
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

void reportFirstFrameAndQuit(QWidget* window) { window->installEventFilter(new FirstFrameWatcher(window)); }
