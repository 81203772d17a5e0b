#pragma once

#include <QCoroTask>
#include <QString>

// What the shops' history keeps, set in the preferences (see ShopHistory): the name this till's
// changes and deletions carry ("Nom de ce poste", the computer's name until one is given), and
// how many months of rows a shop file keeps before it sums them up.
namespace HistorySettings {
inline constexpr const char* kTillNameKey = "nomDuPoste";
inline constexpr const char* kKeptMonthsKey = "historiqueMois";
// Reads both from the preferences and writes as they say from then on.
QCoro::Task<> load();
// The name given (an empty one: the computer's name again), stored and written as from now on.
QCoro::Task<> setTillName(QString name);
// The months a shop file keeps (at least 1), stored; applied when a shop file is next opened.
QCoro::Task<> setKeptMonths(int months);
// The name the changes are written as now.
QString tillName();
int keptMonths();
} // namespace HistorySettings
