#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How the entry fields read numbers. An empty field counts 0; a text that does not read, or a
// number past the limits, gives nothing: the field is refused and nothing is written.
inline constexpr std::int64_t kQuantityLimit = 1'000'000'000'000;
inline constexpr double kPriceLimit = 1e12;

// A whole number between −10¹² and 10¹², with an optional sign ("2.5" is not one).
std::optional<std::int64_t> readQuantity(const QString& text);
// A finite number between −10¹² and 10¹², with "," or "." as decimal mark ("12,5" is 12.5).
std::optional<double> readPrice(const QString& text);
