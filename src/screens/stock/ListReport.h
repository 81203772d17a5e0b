#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class ArticleTableModel;
class QPagedPaintDevice;

// A printable report of the rows a list shows: the shop, the list, the day, the searches applied,
// the column titles, the rows, the totals, and "Page n / N" at the foot of each page. The same
// drawing goes to a PDF file and to a printer.
class ListReport final {
  public:
    static constexpr int kRowsPerPage = 40;

    struct Content {
        QString shop;
        QString list;
        QString searches; // as the user typed them; empty: none
        QDate day;
        QStringList titles;
        std::vector<bool> numeric; // per column: right-aligned
        std::vector<QStringList> rows;
        std::vector<bool> critical; // per row: drawn in red
        QString totals;
    };

    // What `model` shows now (its "Actions" column left out).
    static Content fromModel(const ArticleTableModel& model, const QString& shop, const QString& list,
                             const QString& searches, const QDate& day);
    static int pageCount(const Content& content);
    // Draws the report on `device`, one page after the other; false when the device cannot be painted.
    static bool paint(const Content& content, QPagedPaintDevice& device);
};
