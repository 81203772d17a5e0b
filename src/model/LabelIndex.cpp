#include "model/LabelIndex.h"

#include <QHash>

namespace {
std::int32_t dayNumber(const LocalDateTime& date) {
    constexpr std::int64_t microsPerDay = 86'400'000'000;
    const std::int64_t micros = date.micros();
    return static_cast<std::int32_t>(micros / microsPerDay - (micros % microsPerDay < 0 ? 1 : 0));
}
} // namespace

LabelIndex LabelIndex::build(const std::vector<Article>& lines) {
    LabelIndex index;
    index.labelOf.reserve(lines.size());
    index.dayOf.reserve(lines.size());
    QHash<QString, std::uint32_t> positions;
    // Lines read from the database share one string per label: the data pointer finds it first.
    QHash<const void*, std::uint32_t> byData;
    for (const Article& line : lines) {
        const void* data = line.libelle.constData();
        auto known = byData.constFind(data);
        std::uint32_t position;
        if (known != byData.constEnd() && !line.libelle.isEmpty()) {
            position = *known;
        } else {
            auto it = positions.constFind(line.libelle);
            if (it == positions.constEnd()) {
                position = static_cast<std::uint32_t>(index.lowerLabels.size());
                index.lowerLabels.push_back(line.libelle.toLower());
                positions.insert(line.libelle, position);
            } else {
                position = *it;
            }
            if (!line.libelle.isEmpty())
                byData.insert(data, position);
        }
        index.labelOf.push_back(position);
        index.dayOf.push_back(dayNumber(line.date));
    }
    return index;
}
