#include "app/Application.h"

#include "app/AppRoot.h"
#include "core/WaitForTask.h"
#include "store/Startup.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>

void applyLook() {
    // The application's own texts are French and fixed; what Qt supplies itself is in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont font(QString::fromLatin1(Theme::textFont));
    font.setPixelSize(14);
    QApplication::setFont(font);
    qApp->setStyleSheet(Theme::styleSheet());
}

QWidget* startApplication() {
    waitForTask(prepareStorage());
    waitForTask(loadEntreprise());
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

void reportFirstFrameAndQuit(QWidget* window) {
    window->installEventFilter(new FirstFrameWatcher(window));
}

void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    // Lists of up to a few hundred megabytes come from the heap, and freed memory below that
    // stays mapped: mapping fresh pages cost as much as reading the rows.
    constexpr int kBytes = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kBytes);
    mallopt(M_TRIM_THRESHOLD, kBytes);
#endif
}
