#pragma once

#include <QCoroTask>
#include <QString>

// "Nom de ce poste": the name this till's changes and deletions carry in a shop's history (see
// ShopHistory), kept in the preferences; the computer's name until one is given.
namespace TillName {
inline constexpr const char* kKey = "nomDuPoste";
// Reads the name from the preferences and writes as it from then on.
QCoro::Task<> load();
// The name given (an empty one: the computer's name again), stored and written as from now on.
QCoro::Task<> set(QString name);
// The name the changes are written as now.
QString current();
} // namespace TillName
