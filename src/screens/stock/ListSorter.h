#pragma once

#include "screens/stock/StockColumn.h"
#include "store/StockList.h"

#include <QString>

#include <cstdint>
#include <vector>

// The order of a list's rows by one column. The keys are copied off the list on the user-interface
// thread (a slice at a time for a long list), then the order is made on any thread. Equal keys keep
// the list's own order (newest first), ascending or descending. Labels compare as a French reader
// expects: letter case and accents second, numbers by value.
class ListSorter final {
  public:
    ListSorter(const StockList& list, StockColumn column, std::int64_t typeCode, bool descending);

    // Copies the key of list row `row`; rows are added in order, from 0.
    void add(const StockList& list, int row);
    // The list rows in sorted order (any thread; once).
    std::vector<int> order();

    // How list rows `a` and `b` compare by `column` (-1, 0, 1), their own order aside.
    static int compare(const StockList& list, int a, int b, StockColumn column, std::int64_t typeCode);

  private:
    // A row's place: the whole number first, then the real one (NaN first).
    struct Key {
        std::int64_t whole = 0;
        double real = 0.0;
    };
    static Key keyOf(const Article& line, StockColumn column, bool sale);
    static bool less(const Key& a, const Key& b);

    StockColumn m_column;
    bool m_sale;
    bool m_descending;
    std::vector<Key> m_keys;              // one per list row (for a label sort: filled from the ranks)
    std::vector<std::uint32_t> m_labelOf; // a label sort: each row's label
    std::vector<QString> m_lowerLabels;
};
