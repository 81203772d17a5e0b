#pragma once

class QWidget;

// Prints "first-frame" once the window has painted for the first time, then quits (benchmark).
void reportFirstFrameAndQuit(QWidget* window);
