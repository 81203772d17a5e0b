/*
 * Lets a task run unawaited without losing its failure: a wrapping coroutine awaits it and turns
 * whatever it throws into a log line and a message on the window.
 */
#include "ui/RunShown.h"

#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "ui/TransientMessage.h"

#include <QPointer>
#include <QWidget>

namespace {
// The parameters are taken by value because the coroutine outlives the call that starts it. The
// window may be deleted before the task fails, and its QPointer then reads null.
QCoro::Task<> shown(QPointer<QWidget> window, QString failurePrefix, QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportFailure(window, failurePrefix + errorText(std::current_exception()));
    }
}
} // namespace

void reportFailure(QWidget* anyWidget, const QString& text) {
    logLine(text);
    TransientMessage::showFailure(anyWidget, text);
}

void runShown(QWidget* anyWidget, const QString& failurePrefix, QCoro::Task<> task) {
    runDetached(shown(anyWidget ? anyWidget->window() : nullptr, failurePrefix, std::move(task)));
}
