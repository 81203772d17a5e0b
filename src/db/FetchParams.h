#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What a list view asks for.
struct FetchParams {
    bool aggregate = false;
    std::optional<QStringList> groupBy;
    bool criticalOnly = false;
    std::optional<std::int64_t> type;
    // The shop whose lines are read.
    QString shopId;
    // Only the rows of one label (an aggregated list) or of one line (a plain list): what a write
    // changed, read back as the whole list would give it.
    std::optional<QString> label;
    std::optional<std::int64_t> id;

    bool operator==(const FetchParams&) const = default;
};
