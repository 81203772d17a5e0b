#include "screens/stock/ListReport.h"

#include "screens/stock/ArticleTableModel.h"
#include "ui/Theme.h"

#include <QPagedPaintDevice>
#include <QPainter>

ListReport::Content ListReport::fromModel(const ArticleTableModel& model, const QString& shop,
                                          const QString& list, const QString& searches, const QDate& day) {
    Content content{shop, list, searches, day, {}, {}, {}, {}};
    std::vector<int> columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (model.columnKind(c) == ArticleTableModel::Actions)
            continue;
        columns.push_back(c);
        content.titles << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const auto alignment =
            model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        content.numeric.push_back(alignment.testFlag(Qt::AlignRight));
    }
    const int count = model.rowCount();
    content.rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        QStringList cells;
        for (const int c : columns)
            cells << model.data(model.index(r, c), Qt::DisplayRole).toString();
        content.rows.push_back(std::move(cells));
    }
    content.totals = model.shownTotalsText();
    return content;
}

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
    QFont bold = text;
    bold.setBold(true);
    QFont title = bold;
    title.setPixelSize(rowHeight * 8 / 10);
    const int columns = static_cast<int>(content.titles.size());
    const int columnWidth = columns > 0 ? area.width() / columns : area.width();
    auto drawRow = [&](int y, const QStringList& cells) {
        for (int c = 0; c < columns && c < cells.size(); ++c) {
            const QRect cell(area.left() + c * columnWidth, y, columnWidth - rowHeight / 4, rowHeight);
            const Qt::Alignment alignment =
                Qt::AlignVCenter | (content.numeric[static_cast<size_t>(c)] ? Qt::AlignRight : Qt::AlignLeft);
            painter.drawText(cell, static_cast<int>(alignment),
                             painter.fontMetrics().elidedText(cells[c], Qt::ElideRight, cell.width()));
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
        QString subtitle = content.day.toString(QStringLiteral("dd/MM/yyyy"));
        if (!content.searches.isEmpty())
            subtitle += QStringLiteral(" · Recherche : ") + content.searches;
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
            drawRow(y, content.rows[r]);
            y += rowHeight;
        }
        if (p == pages - 1) {
            painter.drawLine(area.left(), y, area.right(), y);
            painter.setFont(bold);
            painter.drawText(QRect(area.left(), y, area.width(), rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                             content.totals);
            painter.setFont(text);
        }
        painter.drawText(QRect(area.left(), area.bottom() - rowHeight, area.width(), rowHeight),
                         Qt::AlignVCenter | Qt::AlignRight,
                         QStringLiteral("Page %1 / %2").arg(p + 1).arg(pages));
    }
    return painter.end();
}
