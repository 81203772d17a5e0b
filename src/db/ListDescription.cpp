/*
 * Checks that the fetch parameters agree with one another, then turns them into the description a
 * store's statement is made from; a refused combination throws before that description is begun.
 */
#include "db/ListDescription.h"

#include <stdexcept>

ListDescription ListDescription::of(const FetchParams& params) {
    const bool grouped = params.groupBy && !params.groupBy->isEmpty();
    if (params.criticalOnly && !grouped)
        throw std::invalid_argument("HAVING clauses are only permitted when using a groupBy clause");
    if (grouped && *params.groupBy != QStringList{QStringLiteral("libelle")})
        throw std::invalid_argument("lists group by label only");
    // Both must be asked for together: grouping by libelle with aggregate false is refused, as is
    // aggregate true with an empty groupBy.
    if (grouped != params.aggregate)
        throw std::invalid_argument("a list sums its lines per label, or shows them one by one");
    ListDescription list;
    list.perLabel = params.aggregate;
    list.criticalOnly = params.criticalOnly;
    if (params.type)
        list.filters.push_back({"type", *params.type});
    if (params.label)
        list.filters.push_back({"libelle", *params.label});
    if (params.id)
        list.filters.push_back({"id", *params.id});
    list.fewRows = params.label.has_value() || params.id.has_value();
    return list;
}
