#pragma once

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) end the program as its
// window's closing does: the saves on their way are finished, the files closed, the local socket
// removed, and the exit status is 0. Without this a signal kills the process where it stands.
// Needs the application object; does nothing on systems without these signals.
void quitOnTerminationSignals();
