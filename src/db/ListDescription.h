#pragma once

#include "db/Connection.h"
#include "db/FetchParams.h"

#include <vector>

// What a list reads, said once for every store: each store's statement is made from it.
//   - one row per line, newest first; or
//   - one row per label (`perLabel`): its stock (the sum of its lines), its largest minimum, and
//     the price, date and kind of its first line carrying that minimum, ordered by that line's id,
//     newest first; `criticalOnly` keeps the labels whose stock is at or under their minimum.
// `filters` keep the lines whose column equals the value (kind, label, line), in that order.
struct ListDescription {
    struct Filter {
        const char* column;
        SqlValue value;
    };
    bool perLabel = false;
    bool criticalOnly = false;
    std::vector<Filter> filters;
    bool fewRows = false; // one label or one line

    // Throws std::invalid_argument for a list no store reads (before anything is sent).
    static ListDescription of(const FetchParams& params);
};
