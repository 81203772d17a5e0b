#pragma once

// How the window writes and reads amounts and prices: a French window writes "1 205,8" (a narrow
// no-break space between groups of three digits, a comma before the decimals) and reads a comma as
// the decimal mark; an English window writes "1,205.8". Files (CSV, JSON) keep their own forms.
enum class NumberStyle { French, English };

// The window's style, set with its language; French until then.
NumberStyle numberStyle();
void setNumberStyle(NumberStyle style);

// Whether a count takes the plural in the window's language: from 2 in French ("0 ligne",
// "1 ligne", "2 lignes"), every count but 1 in English ("0 lines", "1 line").
bool takesPlural(long long count, NumberStyle style = numberStyle());
