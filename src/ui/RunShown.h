#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// A failure the user suffers: shown in red on the window of `anyWidget` and logged, same text.
void reportFailure(QWidget* anyWidget, const QString& text);

// Starts a task that nobody awaits; when it fails, the reason is shown in red on the window of
// `anyWidget` after `failurePrefix`, and logged.
void runShown(QWidget* anyWidget, const QString& failurePrefix, QCoro::Task<> task);
