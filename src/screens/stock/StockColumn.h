#pragma once

#include "model/Article.h"

#include <QString>

#include <cstdint>

// The columns an article list can show.
enum class StockColumn { Status, Id, Label, Quantity, Price, Date, Amount, Minimum, ToOrder, Actions };

// What each column is and what its cells say: one place for the screen, the printed report and
// the CSV file, each writing a cell its own way. `typeCode`: the kind of the list's lines (-1:
// every kind, the rows of labels); a sale's quantity is shown as sold, positive.
namespace StockColumns {
// A column's title, above it, in the report and in an exported file.
QString title(StockColumn column);
// Whether a column holds numbers (set on the right).
bool isNumeric(StockColumn column);
// A cell as the screen and the printed report show it. `transferWith`: for a line a transfer
// wrote, the other shop: its price cell says so ("⇄ Transfert vers Sud"), never a price of 0.
QString shownText(const Article& line, StockColumn column, std::int64_t typeCode,
                  const QString* transferWith = nullptr);
// A cell as a CSV file holds it (see Csv); any thread.
QString csvCell(const Article& line, StockColumn column, std::int64_t typeCode,
                const QString* transferWith = nullptr);
// What a transfer's line is: "Transfert vers Sud" (the giving shop's sale), "Transfert de Nord"
// (the receiving shop's purchase).
QString transferText(const Article& line, const QString& otherShop);
// A transfer's line described whole, for its tooltip.
QString transferDescription(const Article& line, const QString& otherShop);
} // namespace StockColumns
