/*
 * Builds the label index of a list of lines and keeps it in step as lines come and go. Each
 * distinct label gets a position when first met, and the per-label lists are all read at that
 * position, while `labelOf` and `dayOf` follow the order of the lines.
 */
#include "model/LabelIndex.h"

#include "model/LabelFolding.h"

#include <algorithm>

// Division rounds toward zero, so a negative remainder takes one day off: -1 microsecond gives 0 -
// 1 = -1, the last day of 1969.
std::int32_t dayNumber(const LocalDateTime& date) {
    constexpr std::int64_t microsPerDay = 86'400'000'000;
    const std::int64_t micros = date.micros();
    return static_cast<std::int32_t>(micros / microsPerDay - (micros % microsPerDay < 0 ? 1 : 0));
}

namespace {
std::uint32_t positionOf(LabelIndex& index, const QString& label) {
    auto it = index.positions.constFind(label);
    if (it != index.positions.constEnd())
        return *it;
    // The next free position is the size before the push; the four lists below must grow together
    // for it to hold.
    const auto position = static_cast<std::uint32_t>(index.lowerLabels.size());
    QString lower = label.toLower();
    // Letter case and accents aside (foldLabel); a label of plain letters folds to its lower case,
    // which the two lists then share.
    const bool plain = std::all_of(label.cbegin(), label.cend(), [](QChar c) { return c.unicode() < 0x80; });
    index.foldedLabels.push_back(plain ? lower : foldLabel(label));
    index.lowerLabels.push_back(std::move(lower));
    index.lineCounts.push_back(0);
    index.amounts.push_back(0.0);
    index.positions.insert(label, position);
    return position;
}
} // namespace

LabelIndex LabelIndex::build(const std::vector<Article>& lines) {
    LabelIndex index;
    index.labelOf.reserve(lines.size());
    index.dayOf.reserve(lines.size());
    // Lines read from the database share one string per label: the data pointer finds it first.
    QHash<const void*, std::uint32_t> byData;
    for (const Article& line : lines) {
        const void* data = line.libelle.constData();
        auto known = byData.constFind(data);
        std::uint32_t position;
        // Pointers are comparable because `lines` keeps its strings alive throughout. An equal
        // label in another buffer misses here, and `positionOf` finds its position by text.
        if (known != byData.constEnd() && !line.libelle.isEmpty()) {
            position = *known;
        } else {
            position = positionOf(index, line.libelle);
            if (!line.libelle.isEmpty())
                byData.insert(data, position);
        }
        ++index.lineCounts[position];
        index.amounts[position] += countedAmount(line.quantite, line.prix);
        index.labelOf.push_back(position);
        index.dayOf.push_back(dayNumber(line.date));
    }
    return index;
}

// `at` may equal the number of lines, to append. A new label goes last, so existing positions stay
// valid.
void LabelIndex::insert(std::size_t at, const Article& line) {
    const std::uint32_t position = positionOf(*this, line.libelle);
    ++lineCounts[position];
    amounts[position] += countedAmount(line.quantite, line.prix);
    labelOf.insert(labelOf.begin() + static_cast<std::ptrdiff_t>(at), position);
    dayOf.insert(dayOf.begin() + static_cast<std::ptrdiff_t>(at), dayNumber(line.date));
}

// `line` must be the one held at `at`: its amount is taken off the label found there. The label
// keeps its position even at a count of 0.
void LabelIndex::erase(std::size_t at, const Article& line) {
    --lineCounts[labelOf[at]];
    amounts[labelOf[at]] -= countedAmount(line.quantite, line.prix);
    labelOf.erase(labelOf.begin() + static_cast<std::ptrdiff_t>(at));
    dayOf.erase(dayOf.begin() + static_cast<std::ptrdiff_t>(at));
}
