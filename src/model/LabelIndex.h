#pragma once

#include "model/Article.h"

#include <QString>

#include <cstdint>
#include <vector>

// The distinct labels of a list of lines and, for each line, the position of its label, so that a
// label search tests each distinct label once instead of every line.
struct LabelIndex {
    std::vector<QString> lowerLabels;   // one per distinct label, in lower case
    std::vector<std::uint32_t> labelOf; // one per line
    std::vector<std::int32_t> dayOf;    // one per line: days since 1970-01-01

    static LabelIndex build(const std::vector<Article>& lines);
};
