#include "model/NumberReading.h"

#include <QRegularExpression>

#include <cmath>

std::optional<std::int64_t> readQuantity(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // Digits with an optional sign only: toLongLong alone would take "0x1F" or " 1" inside.
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?\d+$)"));
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok);
    if (!ok || value < -kQuantityLimit || value > kQuantityLimit)
        return std::nullopt;
    return value;
}

std::optional<double> readPrice(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    // Plain decimal notation, "," or "." as decimal mark (no "NaN", "inf" or hexadecimal).
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+[.,]?\d*|[.,]\d+)([eE][+-]?\d+)?$)"));
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > kPriceLimit)
        return std::nullopt;
    return value;
}
