#pragma once

#include "model/NumberStyle.h"

#include <QString>

// Amounts on the stock screens: groups of three digits set apart, at most three decimals without
// trailing zeros, rounded half away from zero; "NaN" and "∞" for the odd values. In the window's
// style: "1 234,5" (narrow no-break spaces) in French, "1,234.5" in English.
QString formatAmount(double value, NumberStyle style = numberStyle());

// A price as the lists show it: the shortest text that reads back as the same double, always with
// its decimals, in the window's style ("1 500,0", "1,35" in French; "1500.0", "1.35" in English).
QString formatPrice(double value, NumberStyle style = numberStyle());

// The shortest text that reads back as the same double, always with a decimal point (1500.0, 12.5).
QString formatDecimal(double value);

// The French group separator: a narrow no-break space, as French typography sets it.
inline constexpr char16_t kFrenchGroupSeparator = u'\u202F';
