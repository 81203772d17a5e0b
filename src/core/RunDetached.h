#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>

// The one place where an error nobody caught ends up: one console line.
void reportUnhandled(std::exception_ptr error);
QString errorText(std::exception_ptr error);

// Starts a task that nobody awaits; its error, if any, goes to reportUnhandled.
void runDetached(QCoro::Task<> task);
