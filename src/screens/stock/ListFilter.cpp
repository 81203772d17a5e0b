/*
 * Turns the label and date searches of a list into a form that is quick to test, then tests rows
 * against it. Labels are tested once per distinct label, with the answers looked up by row, or
 * directly for a row whose label came later. Both ways end in the same date test, and a row must
 * pass both searches.
 */
#include "screens/stock/ListFilter.h"

#include "model/LabelFolding.h"
#include "model/LocalDateTime.h"

#include <QDate>
#include <QStringList>

namespace {
// A day as the lists write it ("17/05/2024"), or as ISO writes it.
QDate typedDay(const QString& text) {
    const QString trimmed = text.trimmed();
    const QDate shown = QDate::fromString(trimmed, QLatin1String(LocalDateTime::kDayFormat));
    return shown.isValid() ? shown : QDate::fromString(trimmed, Qt::ISODate);
}
} // namespace

void ListFilter::set(const QString& label, const QString& date) {
    m_label = foldLabel(label);
    m_date = date;
    // A whole day, or a range of days, is compared by day number; any other text as text.
    m_days.reset();
    // Splitting gives at least one part, even for an empty date, so both ends exist. A single day
    // is its own first and last part: "17/05/2024" becomes the range 19860 to 19860.
    const QStringList ends = date.split(QString::fromUtf8(kDateRangeSeparator));
    const QDate first = typedDay(ends.front());
    const QDate last = typedDay(ends.back());
    if (ends.size() <= 2 && first.isValid() && last.isValid()) {
        const QDate epoch(1970, 1, 1);
        m_days = std::pair{static_cast<std::int32_t>(epoch.daysTo(first)),
                           static_cast<std::int32_t>(epoch.daysTo(last))};
    }
}

void ListFilter::testLabels(const StockList& list) {
    const std::vector<QString>& labels = list.foldedLabels();
    m_labelMatches.assign(labels.size(), 0);
    for (size_t i = 0; i < labels.size(); ++i)
        m_labelMatches[i] = labels[i].contains(m_label);
}

bool ListFilter::rowMatchesTested(const StockList& list, int row) const {
    // The answer is read by position without a bounds check, so testLabels must have run since the
    // row's label entered the list.
    return m_labelMatches[list.labelPosition(row)] && dateMatches(list, row);
}

bool ListFilter::rowMatches(const StockList& list, int row) const {
    if (!m_label.isEmpty() && !list.foldedLabels()[list.labelPosition(row)].contains(m_label))
        return false;
    return dateMatches(list, row);
}

bool ListFilter::dateMatches(const StockList& list, int row) const {
    if (m_date.isEmpty())
        return true;
    if (m_days) {
        const std::int32_t day = list.dayOf(row);
        return day >= m_days->first && day <= m_days->second;
    }
    return LocalDateTime::dayText(list.at(row).date.date()).contains(m_date);
}
