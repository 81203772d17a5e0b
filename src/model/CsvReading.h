#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A CSV file as a spreadsheet or this program writes it, read into cells: UTF-8 (with or without
// its byte-order mark), UTF-16 (a spreadsheet's "Unicode text") or, when the bytes are not UTF-8,
// Windows-1252; ";", "," or a tab between
// cells, whichever splits the first lines evenly; cells in double quotes may hold the separator,
// line breaks and doubled quotes; lines end in CR LF, LF or CR. Blank lines are left out.
namespace CsvReading {
struct Table {
    QList<QStringList> rows;
    QList<int> lineNumbers; // per row: the file line it starts on (1 for the first)
    QChar separator = QLatin1Char(';');
    bool windows1252 = false; // the bytes were not UTF-8
    // Why the file is no table of text at all (bytes no text holds, a quote never closed, not one
    // row of several cells), in French; empty when it reads as one. A refused file is refused
    // whole: none of its rows is to be taken.
    QString refusal;
};

Table read(const QByteArray& bytes);
// The text of bytes that are not UTF-8, as Windows-1252 reads them.
QString fromWindows1252(const QByteArray& bytes);
} // namespace CsvReading
