/*
 * Turns doubles into display text in a French or an English style. Amounts are rounded to
 * thousandths and lose their trailing zeros, while decimals and prices keep the shortest digits
 * that read back as the same double. Prices are built on the decimal text, then given a comma and
 * grouped digits for French.
 */
#include "model/AmountFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {
// Sets the integral digits of a plain number apart by groups of three.
void groupThousands(QString& text, qsizetype integralEnd, QChar separator) {
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Goes from right to left so that positions still to come do not shift: "1234567" is cut at 4,
    // then at 1. Stopping above `first` leaves "-123" without a separator after its sign.
    for (qsizetype i = integralEnd - 3; i > first; i -= 3)
        text.insert(i, separator);
}
} // namespace

QString formatAmount(double value, NumberStyle style) {
    const bool french = style == NumberStyle::French;
    const QChar separator = french ? QChar(kFrenchGroupSeparator) : QLatin1Char(',');
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    const bool negative = value < 0;
    // Thousandths, halves away from zero.
    const double scaled = std::round(std::fabs(value) * 1000.0);
    // Below this bound the cast to 64 bits cannot overflow; a product that became infinite also
    // takes this branch.
    if (scaled >= 9.2e18) {
        // Too large for integer arithmetic: group the integral digits of the plain text.
        QString digits = QString::number(std::fabs(value), 'f', 0);
        groupThousands(digits, digits.size(), separator);
        return negative ? QLatin1Char('-') + digits : digits;
    }
    const auto thousandths = static_cast<std::uint64_t>(scaled);
    const std::uint64_t integral = thousandths / 1000;
    unsigned fraction = static_cast<unsigned>(thousandths % 1000);
    QString text = QString::number(integral);
    groupThousands(text, text.size(), separator);
    if (fraction != 0) {
        // Padding keeps the leading zeros: 0.05 gives 50, then "050", then "05".
        QString decimals = QString::number(fraction).rightJustified(3, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += (french ? QLatin1Char(',') : QLatin1Char('.')) + decimals;
    }
    // A value rounded to nothing loses its sign: -0.0004 gives "0", not "-0".
    if (negative && (integral != 0 || fraction != 0))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString formatDecimal(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole number still shows a decimal: 12 gives "12.0", while "1e+21" is left alone.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString formatPrice(double value, NumberStyle style) {
    QString text = formatDecimal(value);
    if (style == NumberStyle::English || !std::isfinite(value))
        return text;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) // scientific form without a point ("1e-07")
        return text;
    text[point] = QLatin1Char(',');
    // The comma took the point's place, so `point` still marks the end of the integral digits.
    if (!text.contains(QLatin1Char('e')))
        groupThousands(text, point, QChar(kFrenchGroupSeparator));
    return text;
}
