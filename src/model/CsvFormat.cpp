#include "model/CsvFormat.h"

#include "model/AmountFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace Csv {

namespace {
// How many apostrophes start `value` before a character a spreadsheet would run as a formula, or
// -1 when it does not go on with one.
qsizetype apostrophesBeforeFormula(const QString& value) {
    qsizetype quotes = 0;
    while (quotes < value.size() && value[quotes] == QLatin1Char('\''))
        ++quotes;
    return quotes < value.size() && QStringLiteral("=+-@\t\r").contains(value[quotes]) ? quotes : -1;
}
} // namespace

QString text(const QString& value) {
    QString cell = value;
    // One more apostrophe before a formula's first character, even after apostrophes of the text's
    // own: the import takes exactly one off, so every text comes back as it was.
    if (apostrophesBeforeFormula(cell) >= 0)
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(kSeparator)) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString unprotected(const QString& cell) {
    return apostrophesBeforeFormula(cell) > 0 ? cell.mid(1) : cell;
}

QString decimal(double value) {
    QString number = formatDecimal(value);
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    return number.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString amount(double value) {
    // Thousandths, halves away from zero, as formatAmount rounds; written directly (a long list's
    // export writes one per line).
    const double scaled = std::round(std::fabs(value) * 1000.0);
    if (!std::isfinite(value) || scaled >= 9.2e18)
        return formatAmount(value, NumberStyle::English)
            .remove(QLatin1Char(','))
            .replace(QLatin1Char('.'), QLatin1Char(','));
    const auto thousandths = static_cast<std::uint64_t>(scaled);
    char buffer[32];
    char* end = buffer;
    if (value < 0 && thousandths != 0)
        *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, thousandths / 1000).ptr;
    if (unsigned fraction = static_cast<unsigned>(thousandths % 1000); fraction != 0) {
        *end++ = ',';
        const char digits[3] = {static_cast<char>('0' + fraction / 100),
                                static_cast<char>('0' + fraction / 10 % 10),
                                static_cast<char>('0' + fraction % 10)};
        int kept = 3;
        while (digits[kept - 1] == '0')
            --kept;
        for (int i = 0; i < kept; ++i)
            *end++ = digits[i];
    }
    return QString::fromLatin1(buffer, end - buffer);
}

QString date(const LocalDateTime& value) {
    return value.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString line(const QStringList& cells) {
    return cells.join(QLatin1Char(kSeparator)) + QStringLiteral("\r\n");
}

} // namespace Csv
