/*
 * Waits for a widget's first paint event, then prints one line and ends the event loop. The
 * watcher is a child of the window, which therefore frees it.
 */
#include "app/FirstFrameReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace {
class FirstFrameWatcher final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Removed first, so that another paint before the quit prints nothing more.
            watched->removeEventFilter(this);
            std::printf("first-frame\n");
            std::fflush(stdout);
            // Queued: the paint being delivered finishes before the application quits.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
};
} // namespace

void reportFirstFrameAndQuit(QWidget* window) {
    window->installEventFilter(new FirstFrameWatcher(window));
}
