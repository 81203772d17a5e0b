/*
 * Starts coroutine tasks that nobody awaits and turns whatever they throw into a log line.
 */
#include "core/RunDetached.h"

#include <QCoreApplication>

#include "core/LogLine.h"

#include <stdexcept>

QString errorText(std::exception_ptr error) {
    // An exception_ptr can only be examined by throwing it again; `error` must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QCoreApplication::translate("RunDetached", "erreur inconnue");
    }
}

void reportUnhandled(std::exception_ptr error) {
    logLine(QStringLiteral("Erreur non gérée : ") + errorText(error));
}

namespace {
// Takes the task by value, so it lives in this coroutine's frame until it ends, after runDetached
// has returned.
QCoro::Task<> guard(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandled(std::current_exception());
    }
}
} // namespace

void runDetached(QCoro::Task<> task) {
    guard(std::move(task));
}
