/*
 * Turns one article line and a column into the text of a table cell, for the screen or for a CSV
 * file. Both writers first pass through a shared step that reads the line and yields a typed
 * value, so they agree on which value a column holds and differ only in how they write it. The
 * kind of that value, not the column, then picks the formatter. A transfer's price is the
 * exception: it is answered before the typed value is built. Nothing is kept between calls.
 */
#include "screens/stock/StockColumn.h"

#include <QCoreApplication>

#include "db/ShopJournal.h"
#include "model/AmountFormat.h"
#include "model/CsvFormat.h"
#include "model/LocalDateTime.h"
#include "screens/stock/LineStatus.h"

#include <cmath>
#include <optional>

namespace {
// What a cell holds, before it is written for the screen or for a file.
struct Cell {
    // The kind tells which field below is meaningful. Cells are built by position, so the order of
    // the fields matters: an id of 42 becomes Whole, an empty text, then 42, with the rest left at
    // their defaults.
    enum Kind { Empty, Text, Whole, Sum, Decimal, Amount, Day, OutOfRange } kind = Empty;
    QString text{};
    std::int64_t whole = 0;
    double real = 0.0;
    // Borrowed from the article and set for Day alone, so a cell must not outlive the line it was
    // made from.
    const LocalDateTime* date = nullptr;
};

Cell cellOf(const Article& line, StockColumn column, std::int64_t typeCode) {
    // The sign follows the list's kind, not the line's own type: in a list of every kind (-1), a
    // sale's quantity is not turned into its sold form.
    const bool sale = typeCode == SaleLine;
    switch (column) {
    case StockColumn::Status:
        return {Cell::Text, LineStatus::text(line)};
    case StockColumn::Id:
        // A line saved while the server was away has no id of the shop's yet.
        return line.id && !ShopJournal::isOfflineId(line.id) ? Cell{Cell::Whole, {}, *line.id} : Cell{};
    case StockColumn::Label:
        return {Cell::Text, line.libelle};
    case StockColumn::Quantity:
        // A label's sum may lie past the 64-bit range; a line's quantity never does.
        return {typeCode < 0 ? Cell::Sum : Cell::Whole, {}, shownQuantity(line.quantite, sale)};
    case StockColumn::Price:
        // An infinite or NaN price becomes the out-of-range kind here, so the number formatters
        // never receive one from this column.
        return std::isfinite(line.prix) ? Cell{Cell::Decimal, {}, 0, line.prix} : Cell{Cell::OutOfRange};
    case StockColumn::Date:
        return {Cell::Day, {}, 0, 0.0, &line.date};
    case StockColumn::Amount:
        // Uses the same shown quantity as the quantity column, so the two cells of a row agree in
        // sign. When no amount comes back, the cell says out of range instead of showing a number.
        if (const std::optional<double> amount = lineAmount(shownQuantity(line.quantite, sale), line.prix))
            return {Cell::Amount, {}, 0, *amount};
        return {Cell::OutOfRange};
    case StockColumn::Minimum:
        return {Cell::Whole, {}, line.quantite_minimale};
    case StockColumn::ToOrder:
        return {Cell::Whole, {}, LineStatus::toOrder(line)};
    case StockColumn::Actions:
        break;
    }
    return {};
}
} // namespace

namespace StockColumns {
QString title(StockColumn column) {
    switch (column) {
    case StockColumn::Status:
        return QStringLiteral("STATUS");
    case StockColumn::Id:
        return QStringLiteral("ID");
    case StockColumn::Label:
        return QCoreApplication::translate("StockColumn", "Libellé");
    case StockColumn::Quantity:
        return QCoreApplication::translate("StockColumn", "Quantité");
    case StockColumn::Price:
        return QCoreApplication::translate("StockColumn", "Prix");
    case StockColumn::Date:
        return QCoreApplication::translate("StockColumn", "Date");
    case StockColumn::Amount:
        return QCoreApplication::translate("StockColumn", "Montant");
    case StockColumn::Minimum:
        return QCoreApplication::translate("StockColumn", "Minimum");
    case StockColumn::ToOrder:
        return QCoreApplication::translate("StockColumn", "À commander");
    case StockColumn::Actions:
        return QCoreApplication::translate("StockColumn", "Actions");
    }
    return {};
}

// Columns not listed count as text, so a new numeric column must be added here too.
bool isNumeric(StockColumn column) {
    switch (column) {
    case StockColumn::Id:
    case StockColumn::Quantity:
    case StockColumn::Price:
    case StockColumn::Amount:
    case StockColumn::Minimum:
    case StockColumn::ToOrder:
        return true;
    default:
        return false;
    }
}

QString transferText(const Article& line, const QString& otherShop) {
    return line.type == SaleLine
               ? QCoreApplication::translate("StockColumn", "Transfert vers %1").arg(otherShop)
               : QCoreApplication::translate("StockColumn", "Transfert de %1").arg(otherShop);
}

QString transferDescription(const Article& line, const QString& otherShop) {
    // The line's own type decides the sign here, as no list kind is passed. The number is made a
    // string first so that the three values are filled in by one call: a label that itself
    // contains "%3" is then left as it is.
    const QString quantity = QString::number(shownQuantity(line.quantite, line.type == SaleLine));
    return (line.type == SaleLine ? QCoreApplication::translate("StockColumn", "%1 « %2 » transférés vers %3")
                                  : QCoreApplication::translate("StockColumn", "%1 « %2 » reçus de %3"))
               .arg(quantity, line.libelle, otherShop) +
           QCoreApplication::translate("StockColumn",
                                       " : ni vente ni achat, le stock passe d'une boutique à l'autre, "
                                       "sans montant.");
}

QString shownText(const Article& line, StockColumn column, std::int64_t typeCode,
                  const QString* transferWith) {
    // Tested before the cell is built, so the stored price is not read for a transfer. Its other
    // columns follow the ordinary path.
    if (transferWith && column == StockColumn::Price)
        return QStringLiteral("⇄ ") + transferText(line, *transferWith);
    const Cell cell = cellOf(line, column, typeCode);
    switch (cell.kind) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return cell.text;
    case Cell::Sum:
        // Only rows of labels reach this test, as a negative list kind is what makes a quantity a
        // Sum. The sign of the held value picks which bound is shown.
        if (isOverflowingSum(cell.whole))
            return cell.whole > 0 ? QStringLiteral("> 9,2 × 10¹⁸") : QStringLiteral("< −9,2 × 10¹⁸");
        return QString::number(cell.whole);
    case Cell::Whole:
        return QString::number(cell.whole);
    case Cell::Decimal:
        return formatPrice(cell.real);
    case Cell::Amount:
        return formatAmount(cell.real);
    case Cell::Day:
        return LocalDateTime::dayText(cell.date->date());
    case Cell::OutOfRange:
        return QString::fromUtf8(kOutOfRangeText);
    }
    return {};
}

QString csvCell(const Article& line, StockColumn column, std::int64_t typeCode, const QString* transferWith) {
    // Same words as on the screen but without the arrow, and passed through the CSV text writer
    // like other text, since the shop's name is free text.
    if (transferWith && column == StockColumn::Price)
        return Csv::text(transferText(line, *transferWith));
    const Cell cell = cellOf(line, column, typeCode);
    switch (cell.kind) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return Csv::text(cell.text);
    case Cell::Sum: // the number itself: a spreadsheet reads it
    case Cell::Whole:
        return QString::number(cell.whole);
    case Cell::Decimal:
        return Csv::decimal(cell.real);
    case Cell::Amount:
        // Rounded as the screen shows it (three decimals at most), never binary noise.
        return Csv::amount(cell.real);
    case Cell::Day:
        return Csv::date(*cell.date);
    case Cell::OutOfRange:
        return Csv::text(QString::fromUtf8(kOutOfRangeText));
    }
    return {};
}
} // namespace StockColumns
