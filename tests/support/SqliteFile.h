#pragma once

#include <QString>
#include <QStringList>

// Direct access to a database file, the way another program would see it (tests only).
// Runs the statements and gives every row as its columns joined by "|".
QStringList sqliteRows(const QString& path, const QString& sql);
void sqliteExec(const QString& path, const QString& sql);
// The sqlite3 shell, another program, running `sql` on the file (a failure fails the test).
void sqliteShell(const QString& path, const QString& sql);
