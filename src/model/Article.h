#pragma once

#include "model/LocalDateTime.h"

#include <QString>
#include <QVariant>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// Kinds of stock line.
enum ArticleType : std::int64_t { EntryLine = 0, PurchaseLine = 1, SaleLine = 2 };

// What a label's summed stock shows when its lines add up past the 64-bit range (only a file
// written outside the program can hold such lines): the nearest bound.
inline constexpr std::int64_t kQuantityOverflowHigh = INT64_MAX;
inline constexpr std::int64_t kQuantityOverflowLow = INT64_MIN;
inline bool isOverflowingSum(std::int64_t quantity) {
    return quantity == kQuantityOverflowHigh || quantity == kQuantityOverflowLow;
}

// The columns of a stock line, in table order (their SQL definitions are in db/ArticleSchema.h).
inline constexpr std::array<const char*, 7> kArticleColumnNames{"id",   "libelle", "quantite",         "prix",
                                                                "date", "type",    "quantite_minimale"};

// The quantity a person reads: a sale's stored quantity negated. The smallest 64-bit number
// (only a file written outside the program holds it) has no opposite and is shown as it is.
inline std::int64_t shownQuantity(std::int64_t stored, bool sale) {
    return sale && stored != INT64_MIN ? -stored : stored;
}

// Quantity × price of a line, when it is a finite number: another program may store a price of
// infinity, or one whose product with the quantity is past the range of a double. Such a line
// shows "⚠️ Hors limites" and is left out of every total (counted apart).
inline std::optional<double> lineAmount(std::int64_t quantity, double price) {
    const double amount = static_cast<double>(quantity) * price;
    return std::isfinite(amount) ? std::optional<double>(amount) : std::nullopt;
}
// The amount a total counts for a line: 0 for one out of range.
inline double countedAmount(std::int64_t quantity, double price) {
    return lineAmount(quantity, price).value_or(0.0);
}
inline constexpr const char* kOutOfRangeText = "⚠️ Hors limites";

// Column name and value pairs, in column order; a null QVariant is SQL NULL.
using ArticleMap = std::vector<std::pair<QString, QVariant>>;

// A row value of another type than its column's.
class RowTypeError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One stock line. A sale's quantity is stored negated, so the sum over a label is its stock.
struct Article {
    std::optional<std::int64_t> id;
    QString libelle;
    std::int64_t quantite = 0;
    double prix = 0.0;
    LocalDateTime date; // blankArticle() and the entry panel set the current date-time
    std::int64_t type = EntryLine;
    std::int64_t quantite_minimale = 0;

    // The seven columns in table order; "id" is always there, null when the line has none.
    ArticleMap toMap() const;

    bool operator==(const Article&) const = default;
};

// The line the entry panel starts from.
Article blankArticle();
