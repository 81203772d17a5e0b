#pragma once

#include <QString>

// A new password asked on the console for the administrator's step. On a terminal it is typed
// without being shown, then typed again to confirm (three tries); otherwise (a pipe, a file) one
// line of the standard input is the password, so that a script can give it. Never taken from the
// command line, where other accounts of the machine could read it. Throws std::runtime_error
// (French) when none is given. The prompts go to the standard error.
QString askNewPassword(const QString& account);
