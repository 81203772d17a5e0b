/*
 * Compares a row's stock with its minimum to choose one of three ranks, gives the rank its text,
 * and works out the amount to order.
 */
#include "screens/stock/LineStatus.h"

#include <QCoreApplication>

#include <limits>

namespace LineStatus {
Rank rank(const Article& row) {
    if (isOverflowingSum(row.quantite))
        return OutOfRange;
    return row.quantite > row.quantite_minimale ? Favourable : Critical;
}

QString text(const Article& row) {
    return textOf(rank(row));
}

QString textOf(Rank rank) {
    switch (rank) {
    case OutOfRange:
        return QCoreApplication::translate("LineStatus", "⚠️ Hors limites");
    case Favourable:
        return QCoreApplication::translate("LineStatus", "😄 Favorable");
    case Critical:
        break;
    }
    return QCoreApplication::translate("LineStatus", "😡 Critique");
}

std::int64_t toOrder(const Article& row) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // A row at its minimum is critical: one more than the gap brings it above.
    if (row.quantite > row.quantite_minimale)
        return 0;
    // With a negative stock, the plain subtraction could overflow. A stock of -1 against a minimum
    // of kMax - 1 has a gap of kMax, leaving no room for the plus one, so kMax is returned.
    if (row.quantite < 0 && row.quantite_minimale >= kMax + row.quantite)
        return kMax;
    const std::int64_t gap = row.quantite_minimale - row.quantite;
    return gap == kMax ? kMax : gap + 1;
}
} // namespace LineStatus
