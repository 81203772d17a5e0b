#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

// Starts a task that nobody awaits; when it fails, the reason is shown in red on the window of
// `anyWidget` after `failurePrefix`, and logged.
void runShown(QWidget* anyWidget, const QString& failurePrefix, QCoro::Task<> task);
