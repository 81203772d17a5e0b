#include "model/NumberReading.h"

#include <QRegularExpression>

#include <charconv>
#include <limits>

std::int64_t readWholeNumber(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('+')))
        trimmed.remove(0, 1);
    const QByteArray latin = trimmed.toLatin1();
    std::int64_t value = 0;
    const char* end = latin.constData() + latin.size();
    const auto result = std::from_chars(latin.constData(), end, value);
    if (latin.isEmpty() || result.ec != std::errc() || result.ptr != end)
        return 0;
    return value;
}

double readDecimalNumber(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text.trimmed();
    if (trimmed == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (trimmed == QLatin1String("Infinity") || trimmed == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (trimmed == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    if (!form.match(trimmed).hasMatch())
        return 0.0;
    const QByteArray latin =
        trimmed.startsWith(QLatin1Char('+')) ? trimmed.mid(1).toLatin1() : trimmed.toLatin1();
    double value = 0.0;
    std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    return value;
}
