#include "model/NumberReading.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

std::optional<std::int64_t> readQuantity(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    if (trimmed.startsWith(QLatin1Char('+')))
        trimmed.remove(0, 1);
    const QByteArray latin = trimmed.toLatin1();
    std::int64_t value = 0;
    const char* end = latin.constData() + latin.size();
    const auto result = std::from_chars(latin.constData(), end, value);
    if (latin.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    if (value < -kQuantityLimit || value > kQuantityLimit)
        return std::nullopt;
    return value;
}

std::optional<double> readPrice(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+[.,]?\d*|[.,]\d+)([eE][+-]?\d+)?$)"));
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
    const QByteArray latin =
        trimmed.startsWith(QLatin1Char('+')) ? trimmed.mid(1).toLatin1() : trimmed.toLatin1();
    double value = 0.0;
    const auto result = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > kPriceLimit)
        return std::nullopt;
    return value;
}
