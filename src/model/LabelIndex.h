#pragma once

#include "model/Article.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

// The distinct labels of a list of lines and, for each line, the position of its label, so that a
// label search tests each distinct label once instead of every line.
struct LabelIndex {
    std::vector<QString> lowerLabels;        // one per distinct label, in lower case (for sorting)
    std::vector<QString> foldedLabels;       // one per distinct label, as a search compares it
    std::vector<std::uint32_t> lineCounts;   // one per distinct label: how many lines carry it
    std::vector<double> amounts;             // one per distinct label: Σ quantite × prix of its lines
    std::vector<std::uint32_t> labelOf;      // one per line
    std::vector<std::int32_t> dayOf;         // one per line: days since 1970-01-01
    QHash<QString, std::uint32_t> positions; // each distinct label, as written, to its position

    static LabelIndex build(const std::vector<Article>& lines);
    // Keeps the index in step with a line put at position `at` of the lines, or taken from it.
    void insert(std::size_t at, const Article& line);
    void erase(std::size_t at, const Article& line);
};

// Days since 1970-01-01 of a date-time.
std::int32_t dayNumber(const LocalDateTime& date);
