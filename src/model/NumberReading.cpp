#include "model/NumberReading.h"

#include "model/AmountFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// The text without the spaces that set groups of three digits apart ("1 234,50"), or the text as
// it is when it has no such groups. Surrounding white space is gone.
QString withoutGroupSpaces(const QString& text) {
    QString trimmed = text.trimmed();
    // Most texts have no space at all (every cell of an import): no grouping to look for.
    if (!trimmed.contains(QLatin1Char(' ')) && !trimmed.contains(QChar(0x00A0)) &&
        !trimmed.contains(QChar(0x202F)))
        return trimmed;
    // Ordinary, no-break and narrow no-break spaces, as a French keyboard or spreadsheet puts them.
    static const QRegularExpression grouped(
        QStringLiteral(R"(^[+-]?\d{1,3}([ \x{00A0}\x{202F}]\d{3})+([.,]\d*)?$)"));
    if (!grouped.match(trimmed).hasMatch())
        return trimmed;
    static const QRegularExpression spaces(QStringLiteral(R"([ \x{00A0}\x{202F}])"));
    return QString(trimmed).remove(spaces);
}

// "1,500" or "-2.250": one mark, exactly three digits after it, a whole part other than 0. A
// French reader takes the comma for the decimal mark whatever follows it, so only the point reads
// two ways there ("1.500"); an English window writes fifteen hundred "1,500", so both do.
bool readsTwoWays(const QString& text, NumberStyle style) {
    static const QRegularExpression eitherMark(QStringLiteral(R"(^[+-]?0*[1-9]\d*[.,]\d{3}$)"));
    static const QRegularExpression point(QStringLiteral(R"(^[+-]?0*[1-9]\d*\.\d{3}$)"));
    return (style == NumberStyle::French ? point : eitherMark).match(text.trimmed()).hasMatch();
}
} // namespace

bool isSignedDigits(QStringView text) {
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        text = text.mid(1);
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

std::optional<std::int64_t> readQuantity(const QString& text) {
    const QString plain = withoutGroupSpaces(text);
    if (plain.isEmpty())
        return 0;
    // Digits with an optional sign only: toLongLong alone would take "0x1F" or " 1" inside (and
    // reads no other digits than 0 to 9).
    if (!isSignedDigits(plain))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = plain.toLongLong(&ok);
    if (!ok || value < -kQuantityLimit || value > kQuantityLimit)
        return std::nullopt;
    return value;
}

std::optional<double> readPrice(const QString& text, NumberStyle style) {
    if (readsTwoWays(text, style))
        return std::nullopt;
    QString plain = withoutGroupSpaces(text);
    if (plain.isEmpty())
        return 0.0;
    // Plain decimal notation, "," or "." as decimal mark (no "NaN", "inf" or hexadecimal).
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?(\d+[.,]?\d*|[.,]\d+)([eE][+-]?\d+)?$)"));
    if (!form.match(plain).hasMatch())
        return std::nullopt;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > kPriceLimit)
        return std::nullopt;
    return value;
}

QString ambiguousPriceHint(const QString& text, NumberStyle style) {
    if (!readsTwoWays(text, style))
        return {};
    QString plain = text.trimmed();
    const QString thousands = QString(plain).remove(QRegularExpression(QStringLiteral("[.,]")));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    QString decimal = QString::number(plain.toDouble(), 'g', 15);
    if (style == NumberStyle::French)
        decimal.replace(QLatin1Char('.'), QLatin1Char(','));
    return QCoreApplication::translate("NumberReading", "%1 ou %2 ?")
        .arg(QString::number(thousands.toLongLong()), decimal);
}

QString priceFieldText(double price, NumberStyle style) {
    QString text = formatDecimal(price);
    if (style == NumberStyle::French)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    if (readsTwoWays(text, style))
        text += QLatin1Char('0');
    return text;
}
