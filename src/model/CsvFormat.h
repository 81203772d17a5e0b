#pragma once

#include "model/LocalDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Cells of a CSV file as a French spreadsheet reads it: UTF-8 with a byte-order mark, ";" between
// cells, "," as decimal mark, dates as dd/MM/yyyy, lines ending in CR LF.
namespace Csv {
inline constexpr char kSeparator = ';';
inline const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// A text cell: quoted (quotes doubled) when it holds ";", a quote or a line break; a text that a
// spreadsheet would run as a formula ("=", "+", "-", "@", a tab or a carriage return first, maybe
// after apostrophes) gets a "'" in front.
QString text(const QString& value);
// A cell's text without the "'" that `text` put in front of it: unprotected(text(x)) is x (quotes
// aside) for every text x.
QString unprotected(const QString& cell);
// A number with "," as decimal mark and no grouping ("12,5", "1500", "-3").
QString decimal(double value);
// An amount rounded as the screens show it (at most three decimals), "," as decimal mark, no
// grouping ("-0,6", "124691356,89").
QString amount(double value);
QString date(const LocalDateTime& value);
// The cells joined by ";", with the line's end.
QString line(const QStringList& cells);
} // namespace Csv
