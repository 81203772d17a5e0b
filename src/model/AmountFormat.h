#pragma once

#include <QString>

// Amounts on the stock screens: "," between groups of three digits, "." before at most three
// decimals without trailing zeros, rounded half away from zero; "NaN" and "∞" for the odd values.
QString formatAmount(double value);

// The shortest text that reads back as the same double, always with a decimal point (1500.0, 12.5).
QString formatDecimal(double value);
