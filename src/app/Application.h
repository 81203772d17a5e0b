#pragma once

#include <QString>

class QWidget;

// Start-up of the windowed application: prepares storage, loads the company record, then shows the
// root screen. Gives the window, or throws with the reason start-up failed.
QWidget* startApplication();

// Shows a start-up failure to the user before the process exits.
void showStartupFailure(const QString& reason);

// Fonts and the style sheet of the whole application.
void applyLook();

// Prints "first-frame" once the window has painted for the first time, then quits (benchmark).
void reportFirstFrameAndQuit(QWidget* window);

// Keeps the memory of discarded big lists for the next load instead of handing it back to the
// system at once: a million lines are then read into memory that is already mapped.
void keepFreedMemoryForReuse();
