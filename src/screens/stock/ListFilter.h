#pragma once

#include "store/StockList.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The searches of a list: the lines whose label contains a text (letter case and accents aside, as
// the label suggestions compare: "creme" finds "Crème brûlée") and whose date
// ("yyyy-MM-dd") contains a text or lies in a range of days ("yyyy-MM-dd → yyyy-MM-dd", both days
// included).
class ListFilter final {
  public:
    static constexpr const char* kDateRangeSeparator = " → ";

    void set(const QString& label, const QString& date);
    bool isActive() const { return !m_label.isEmpty() || !m_date.isEmpty(); }
    bool searchesDate() const { return !m_date.isEmpty(); }

    // Tests each distinct label of `list` once, for rowMatchesTested and labelMatches.
    void testLabels(const StockList& list);
    // Per distinct label of the list (when last tested), whether it matches the label search.
    const std::vector<char>& labelMatches() const { return m_labelMatches; }
    // Whether list row `row` matches, its label as tested (any label of the list when tested).
    bool rowMatchesTested(const StockList& list, int row) const;
    // Whether list row `row` matches (a row whose label came after the test too).
    bool rowMatches(const StockList& list, int row) const;

  private:
    bool dateMatches(const StockList& list, int row) const;

    QString m_label; // folded (foldLabel)
    QString m_date;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_days; // the date search's first and last day
    std::vector<char> m_labelMatches;
};
