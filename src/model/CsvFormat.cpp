#include "model/CsvFormat.h"

#include "model/AmountFormat.h"

namespace Csv {

QString text(const QString& value) {
    QString cell = value;
    if (!cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(kSeparator)) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString decimal(double value) {
    QString number = formatDecimal(value);
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    return number.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString amount(double value) {
    return formatAmount(value).remove(QLatin1Char(',')).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString date(const LocalDateTime& value) {
    return value.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString line(const QStringList& cells) {
    return cells.join(QLatin1Char(kSeparator)) + QStringLiteral("\r\n");
}

} // namespace Csv
