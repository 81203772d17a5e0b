#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What an article list shows and whether it has an entry panel.
struct ArticleListParams {
    bool showEntryForm = false;
    QString formTitle;
    bool aggregate = false;
    bool criticalOnly = false;
    std::int64_t typeCode = -1; // -1: every kind of line
    std::optional<QStringList> groupBy;
};
