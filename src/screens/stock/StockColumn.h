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
// A cell as the screen and the printed report show it.
QString shownText(const Article& line, StockColumn column, std::int64_t typeCode);
// A cell as a CSV file holds it (see Csv); any thread.
QString csvCell(const Article& line, StockColumn column, std::int64_t typeCode);
} // namespace StockColumns
