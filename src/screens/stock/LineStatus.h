#pragma once

#include "model/Article.h"

#include <QString>

#include <cstdint>

// The stock rules of a label's row in "Articles" and on the critical page.
namespace LineStatus {
enum Rank { Critical = 0, Favourable = 1, OutOfRange = 2 };

// Critical at or under the minimum; a sum past the 64-bit range is out of range.
Rank rank(const Article& row);
// "😡 Critique", "😄 Favorable" or "⚠️ Hors limites".
QString text(const Article& row);
QString textOf(Rank rank);
// How many to order to be back above the minimum (the minimum less the stock, plus one: at its
// minimum a row is still critical); 0 above it, never past the 64-bit range.
std::int64_t toOrder(const Article& row);
} // namespace LineStatus
