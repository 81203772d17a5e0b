#pragma once

#include "model/NumberStyle.h"

#include <QString>

#include <cstdint>
#include <optional>

// How the entry fields read numbers. An empty field counts 0; a text that does not read, or a
// number past the limits, gives nothing: the field is refused and nothing is written. Groups of
// three digits may be set apart by spaces ("1 234,50", also no-break spaces).
inline constexpr std::int64_t kQuantityLimit = 1'000'000'000'000;
inline constexpr double kPriceLimit = 1e12;

// A whole number between −10¹² and 10¹², with an optional sign ("2.5" is not one).
std::optional<std::int64_t> readQuantity(const QString& text);
// Digits from 0 to 9 with an optional sign before them, nothing else.
bool isSignedDigits(QStringView text);
// A finite number between −10¹² and 10¹², with "," or "." as decimal mark ("12,5" is 12.5). A
// number that reads two ways is refused and not taken for either (see ambiguousPriceHint): in an
// English window "1,500" is how the screens write fifteen hundred, so a lone mark followed by
// exactly three digits after a whole part other than 0 reads two ways; in a French window the
// comma is always the decimal mark ("1,500" is one and a half) and only "1.500" reads two ways.
std::optional<double> readPrice(const QString& text, NumberStyle style = numberStyle());
// For a price refused because it reads two ways, how to write each ("1500 ou 1,5 ?"); empty for
// any other text.
QString ambiguousPriceHint(const QString& text, NumberStyle style = numberStyle());
// The text a price is put back into a field with, so that readPrice gives it back ("1,125" in
// French; "1.1250" in English: "1.125" would read two ways there).
QString priceFieldText(double price, NumberStyle style = numberStyle());
