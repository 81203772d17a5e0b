#include "screens/stock/ArticleTableModel.h"

#include "model/AmountFormat.h"
#include "ui/Theme.h"

#include <QFont>
#include <QThreadPool>

#include <utility>

ArticleTableModel::ArticleTableModel(std::int64_t typeCode, QObject* parent)
    : QAbstractTableModel(parent), m_typeCode(typeCode) {
    if (typeCode < 0)
        m_columns = {Status, Label, Quantity, Price, Amount};
    else
        m_columns = {Id, Label, Quantity, Price, Date, Actions};
}

namespace {
// A million lines take a while to free: a pool thread does it, outside the database worker's
// queue, so that the next statement does not wait behind it.
void releaseOffThread(LoadedLines loaded) {
    if (loaded.lines->size() > 10'000)
        QThreadPool::globalInstance()->start([loaded = std::move(loaded)] {});
}
} // namespace

ArticleTableModel::~ArticleTableModel() {
    releaseOffThread(std::move(m_loaded));
}

void ArticleTableModel::setLines(LoadedLines loaded) {
    beginResetModel();
    releaseOffThread(std::exchange(m_loaded, std::move(loaded)));
    m_showAll = true;
    m_shown.clear();
    m_shown.shrink_to_fit();
    double total = 0.0;
    for (const Article& line : *m_loaded.lines)
        total += static_cast<double>(line.quantite) * line.prix;
    m_total = total;
    endResetModel();
}

void ArticleTableModel::applyFilters(const QString& label, const QString& date) {
    const QString search = label.toLower();
    const std::vector<Article>& lines = *m_loaded.lines;
    const LabelIndex& index = *m_loaded.index;
    beginResetModel();
    m_shown.clear();
    m_showAll = search.isEmpty() && date.isEmpty();
    if (!m_showAll) {
        // Each distinct label is tested once.
        std::vector<char> labelMatches(index.lowerLabels.size());
        for (size_t i = 0; i < labelMatches.size(); ++i)
            labelMatches[i] = index.lowerLabels[i].contains(search);
        const QDate wanted = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        const std::int32_t wantedDay =
            wanted.isValid() ? static_cast<std::int32_t>(QDate(1970, 1, 1).daysTo(wanted)) : 0;
        m_shown.reserve(lines.size()); // 4 bytes a line, and no regrowth while typing
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!labelMatches[index.labelOf[i]])
                continue;
            if (!date.isEmpty()) {
                const bool sameDay =
                    wanted.isValid()
                        ? index.dayOf[i] == wantedDay
                        : lines[i].date.date().toString(QStringLiteral("yyyy-MM-dd")).contains(date);
                if (!sameDay)
                    continue;
            }
            m_shown.push_back(static_cast<std::uint32_t>(i));
        }
    }
    endResetModel();
}

const Article& ArticleTableModel::lineAt(int row) const {
    return (*m_loaded.lines)[m_showAll ? static_cast<size_t>(row) : m_shown[static_cast<size_t>(row)]];
}

int ArticleTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_showAll ? m_loaded.lines->size() : m_shown.size());
}

int ArticleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QString ArticleTableModel::cellText(const Article& line, Column column) const {
    switch (column) {
    case Status:
        if (isOverflowingSum(line.quantite))
            return QStringLiteral("⚠️ Hors limites");
        return line.quantite > line.quantite_minimale ? QStringLiteral("😄 Favorable")
                                                      : QStringLiteral("😡 Critique");
    case Id:
        return line.id ? QString::number(*line.id) : QString();
    case Label:
        return line.libelle;
    case Quantity:
        if (m_typeCode < 0 && isOverflowingSum(line.quantite))
            return line.quantite > 0 ? QStringLiteral("> 9,2 × 10¹⁸") : QStringLiteral("< −9,2 × 10¹⁸");
        return QString::number(shownQuantity(line.quantite, m_typeCode == SaleLine));
    case Price:
        return formatDecimal(line.prix);
    case Date:
        return line.date.date().toString(QStringLiteral("yyyy-MM-dd"));
    case Amount:
        return formatAmount(static_cast<double>(line.quantite) * line.prix);
    case Actions:
        return QString();
    }
    return QString();
}

QVariant ArticleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Article& line = lineAt(index.row());
    const Column column = columnKind(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(line, column);
    case Qt::AccessibleTextRole:
        return column == Actions ? QStringLiteral("Modifier, Supprimer") : cellText(line, column);
    case Qt::BackgroundRole:
        if (column == Label && !line.libelle.isEmpty() && line.libelle.back().isSpace()) {
            QColor faint = Theme::red;
            faint.setAlphaF(0.3f);
            return faint;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    default:
        return {};
    }
}

QVariant ArticleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column column = columnKind(section);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
        case Status:
            return QStringLiteral("STATUS");
        case Id:
            return QStringLiteral("ID");
        case Label:
            return QStringLiteral("Libellé");
        case Quantity:
            return QStringLiteral("Quantité");
        case Price:
            return QStringLiteral("Prix");
        case Date:
            return QStringLiteral("Date");
        case Amount:
            return QStringLiteral("Montant");
        case Actions:
            return QStringLiteral("Actions");
        }
    }
    if (role == Qt::FontRole && section == columnCount() - 1) {
        QFont bold(QString::fromLatin1(Theme::textFont));
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignLeft);
    return {};
}
