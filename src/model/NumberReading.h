#pragma once

#include <QString>

#include <cstdint>

// How the entry fields read numbers: any other text counts as zero.
// A whole number with an optional sign ("2.5" is not one).
std::int64_t readWholeNumber(const QString& text);
// A floating-point number with "." as decimal point ("12,5" is not one; "1e3" is).
double readDecimalNumber(const QString& text);
