/*
 * Turns rows already read from an imported file into table cells, without copying or changing
 * them. setRows hands over the address of the caller's list, and data answers from it for
 * whichever cell the view asks about. A row that holds an article shows that article's values,
 * formatted; a row without one shows the file's own text, with its refused cells marked and the
 * reason in the last column. The line type given at construction decides the wording of the
 * quantity header and whether minimums appear.
 */
#include "screens/stock/ImportPreviewModel.h"

#include "model/AmountFormat.h"
#include "model/LocalDateTime.h"
#include "screens/stock/ArticleTableModel.h"

#include <QFont>

#include <optional>

namespace {
// The order here is the order of the table's columns. ImportScreen sizes columns 0 and 1 and hides
// column 5 by number, so moving an entry means changing those numbers too. State has to stay last,
// since columnCount is State + 1, here 7.
enum Column { Line, Label, Quantity, Price, Date, Minimum, State };

// The field of the file a preview column shows, or nothing for the line and state columns.
std::optional<CsvImport::Field> fieldOf(int column) {
    switch (column) {
    case Label:
        return CsvImport::Label;
    case Quantity:
        return CsvImport::Quantity;
    case Price:
        return CsvImport::Price;
    case Date:
        return CsvImport::Date;
    case Minimum:
        return CsvImport::Minimum;
    default:
        return std::nullopt;
    }
}
} // namespace

ImportPreviewModel::ImportPreviewModel(std::int64_t type, QObject* parent)
    : QAbstractTableModel(parent), m_type(type) {}

// The list stays the caller's: it must live as long as the model reads it, and this must be called
// again when its rows are replaced, because the reset is what makes a view drop its old row count
// and cells.
void ImportPreviewModel::setRows(const std::vector<CsvImport::Row>* rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children. Before the first
    // setRows the table is simply empty.
    return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : State + 1;
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return section == Label || section == State ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                    : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Line:
        return tr("Ligne");
    case Label:
        return tr("Libellé");
    case Quantity:
        return m_type == SaleLine ? tr("Quantité vendue") : tr("Quantité");
    case Price:
        return tr("Prix");
    case Date:
        return tr("Date");
    case Minimum:
        return tr("Minimum");
    default:
        return tr("État");
    }
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!m_rows || !index.isValid() || index.row() >= rowCount())
        return {};
    const CsvImport::Row& row = (*m_rows)[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    // A refused row shows its cells as the file gives them, the refused ones marked.
    const std::optional<CsvImport::Field> field = fieldOf(column);
    // The field is tested before it is dereferenced: the line and state columns have none, so they
    // can't count as refused cells.
    const bool refusedCell = !row.article && field && row.refused[*field];
    if (role == Qt::ForegroundRole && !row.article && (column == State || refusedCell))
        return ArticleTableModel::criticalColour();
    if (role == Qt::FontRole && refusedCell) {
        QFont bold;
        bold.setBold(true);
        bold.setUnderline(true);
        return bold;
    }
    if (role == Qt::ToolTipRole && refusedCell)
        return row.problem;
    if (role == Qt::TextAlignmentRole)
        return column == Label || column == State ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                  : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && column == State)
        return row.article ? row.note : row.problem;
    if (role != Qt::DisplayRole)
        return {};
    if (column == Line)
        return row.line;
    if (column == State)
        return row.article ? (row.note.isEmpty() ? QStringLiteral("✅") : QStringLiteral("✅ ") + row.note)
                           : QStringLiteral("❌ ") + row.problem;
    if (!row.article) {
        if (!field || (*field == CsvImport::Minimum && m_type != EntryLine))
            return {};
        const QString& cell = row.cells[*field];
        // An empty refused cell would have no text to carry the red and the underline, so it reads
        // "(vide)"; an empty cell that was not refused stays empty.
        return refusedCell && cell.isEmpty() ? tr("(vide)") : cell;
    }
    const Article& line = *row.article;
    switch (column) {
    case Label:
        return line.libelle;
    case Quantity:
        return QString::number(shownQuantity(line.quantite, line.type == SaleLine));
    case Price:
        return formatPrice(line.prix);
    case Date:
        return LocalDateTime::dayText(line.date.date());
    case Minimum:
        return m_type == EntryLine ? QVariant(QString::number(line.quantite_minimale)) : QVariant();
    default:
        return {};
    }
}
