#pragma once

#include <QString>

class QWidget;

// Start-up of the windowed application: prepares storage, loads the company record, then shows the
// root screen. Gives the window, or throws with the reason start-up failed.
QWidget* startApplication();

// Shows a start-up failure to the user before the process exits.
void showStartupFailure(const QString& reason);
