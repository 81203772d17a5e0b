#include "screens/stock/LineStatus.h"

#include <limits>

namespace LineStatus {
Rank rank(const Article& row) {
    if (isOverflowingSum(row.quantite))
        return OutOfRange;
    return row.quantite > row.quantite_minimale ? Favourable : Critical;
}

QString text(const Article& row) {
    switch (rank(row)) {
    case OutOfRange:
        return QStringLiteral("⚠️ Hors limites");
    case Favourable:
        return QStringLiteral("😄 Favorable");
    case Critical:
        break;
    }
    return QStringLiteral("😡 Critique");
}

std::int64_t toOrder(const Article& row) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (row.quantite >= row.quantite_minimale)
        return 0;
    if (row.quantite < 0 && row.quantite_minimale > kMax + row.quantite)
        return kMax;
    return row.quantite_minimale - row.quantite;
}
} // namespace LineStatus
