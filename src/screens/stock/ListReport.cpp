#include "screens/stock/ListReport.h"

#include "model/LocalDateTime.h"
#include "screens/stock/ArticleTableModel.h"
#include "screens/stock/LineStatus.h"
#include "screens/stock/StockColumn.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

ListReport::Content ListReport::fromModel(const ArticleTableModel& model, const QString& shop,
                                          const QString& list, const QString& searches, const QDate& day) {
    Content content{shop, list, searches, day, {}, {}, {}, {}, {}};
    // The window's columns, and the amount of each line where the window leaves it out: the report
    // goes to whoever keeps the accounts.
    std::vector<StockColumn> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.columnKind(c) != StockColumn::Actions)
            columns.push_back(model.columnKind(c));
    if (std::find(columns.begin(), columns.end(), StockColumn::Amount) == columns.end())
        columns.push_back(StockColumn::Amount);
    for (const StockColumn column : columns) {
        content.titles << StockColumns::title(column);
        content.numeric.push_back(StockColumns::isNumeric(column));
    }
    const int count = model.rowCount();
    content.rows.reserve(static_cast<size_t>(count));
    content.critical.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        const Article& line = model.lineAt(r);
        QStringList cells;
        for (const StockColumn column : columns)
            cells << StockColumns::shownText(line, column, model.typeCode(), model.transferOf(line));
        content.rows.push_back(std::move(cells));
        content.critical.push_back(model.typeCode() < 0 && LineStatus::rank(line) == LineStatus::Critical);
    }
    content.totals = model.shownTotalsText();
    return content;
}

namespace {
// Each column as wide as its widest text (its title in bold), plus `gap`. Spare width goes to the
// label; when the page is too narrow, the label gives up width first, down to a fifth of the page,
// then every column in proportion (the longest texts end with "…").
std::vector<int> columnWidths(const ListReport::Content& content, int pageWidth, int gap, QPainter& painter,
                              const QFont& text, const QFont& bold) {
    const size_t columns = static_cast<size_t>(content.titles.size());
    std::vector<int> widths(columns, 0);
    painter.setFont(bold);
    for (size_t c = 0; c < columns; ++c)
        widths[c] = painter.fontMetrics().horizontalAdvance(content.titles[static_cast<qsizetype>(c)]);
    painter.setFont(text);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const QStringList& row : content.rows)
        for (size_t c = 0; c < columns && c < static_cast<size_t>(row.size()); ++c)
            widths[c] = std::max(widths[c], metrics.horizontalAdvance(row[static_cast<qsizetype>(c)]));
    for (int& width : widths)
        width += gap;
    if (columns == 0)
        return widths;
    const size_t label = static_cast<size_t>(
        std::max<qsizetype>(0, content.titles.indexOf(StockColumns::title(StockColumn::Label))));
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (total <= pageWidth) {
        widths[label] += pageWidth - total;
        return widths;
    }
    widths[label] = std::max(pageWidth / 5, widths[label] - (total - pageWidth));
    const int shrunk = std::accumulate(widths.begin(), widths.end(), 0);
    if (shrunk > pageWidth)
        for (int& width : widths)
            width = static_cast<int>(static_cast<qint64>(width) * pageWidth / shrunk);
    return widths;
}
} // namespace

int ListReport::pageCount(const Content& content) {
    return std::max<int>(1, static_cast<int>((content.rows.size() + kRowsPerPage - 1) / kRowsPerPage));
}

bool ListReport::paint(const Content& content, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRect page = painter.viewport();
    const int margin = page.width() / 20;
    const QRect area = page.adjusted(margin, margin, -margin, -margin);
    const int rowHeight = area.height() / (kRowsPerPage + 8);
    QFont text(QString::fromLatin1(Theme::textFont));
    text.setPixelSize(rowHeight * 5 / 10);
    // The letters as typed, no contextual forms: the font swaps "-", ":" or "—" between digits or
    // capitals for glyphs of its own, which a PDF's text layer cannot name (searching and copying
    // would lose them).
    text.setStyleStrategy(QFont::PreferNoShaping);
    QFont bold = text;
    bold.setBold(true);
    QFont title = bold;
    title.setPixelSize(rowHeight * 8 / 10);
    const std::vector<int> widths = columnWidths(content, area.width(), rowHeight / 2, painter, text, bold);
    auto drawRow = [&](int y, const QStringList& cells) {
        int x = area.left();
        for (size_t c = 0; c < widths.size() && c < static_cast<size_t>(cells.size()); ++c) {
            // The gap between columns, less a little: a text measured exactly never loses its end.
            const QRect cell(x, y, widths[c] - rowHeight * 3 / 8, rowHeight);
            x += widths[c];
            const Qt::Alignment alignment =
                Qt::AlignVCenter | (content.numeric[c] ? Qt::AlignRight : Qt::AlignLeft);
            const QString& shown = cells[static_cast<qsizetype>(c)];
            painter.drawText(cell, static_cast<int>(alignment),
                             painter.fontMetrics().elidedText(shown, Qt::ElideRight, cell.width()));
        }
    };
    const int pages = pageCount(content);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            device.newPage();
        int y = area.top();
        // The heading: shop, list, day and searches.
        painter.setFont(title);
        painter.drawText(QRect(area.left(), y, area.width(), rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         content.shop + QStringLiteral(" — ") + content.list);
        y += rowHeight;
        painter.setFont(text);
        QString subtitle = LocalDateTime::dayText(content.day);
        if (!content.searches.isEmpty())
            subtitle += QCoreApplication::translate("ListReport", " · Recherche : ") + content.searches;
        painter.drawText(QRect(area.left(), y, area.width(), rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         subtitle);
        y += rowHeight * 3 / 2;
        painter.setFont(bold);
        drawRow(y, content.titles);
        y += rowHeight;
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setFont(text);
        const size_t first = static_cast<size_t>(p) * kRowsPerPage;
        for (size_t r = first; r < content.rows.size() && r < first + kRowsPerPage; ++r) {
            // A critical label's row in red, as in the window.
            const bool critical = r < content.critical.size() && content.critical[r];
            painter.setPen(critical ? ArticleTableModel::criticalColour() : QColor(Qt::black));
            drawRow(y, content.rows[r]);
            y += rowHeight;
        }
        painter.setPen(QColor(Qt::black));
        if (p == pages - 1) {
            painter.drawLine(area.left(), y, area.right(), y);
            painter.setFont(bold);
            painter.drawText(QRect(area.left(), y, area.width(), rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                             content.totals);
            painter.setFont(text);
        }
        painter.drawText(QRect(area.left(), area.bottom() - rowHeight, area.width(), rowHeight),
                         Qt::AlignVCenter | Qt::AlignRight,
                         QCoreApplication::translate("ListReport", "Page %1 / %2").arg(p + 1).arg(pages));
    }
    return painter.end();
}
