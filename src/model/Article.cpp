/*
 * Pairs a line's values with the column names by position, a missing id becoming a null value, and
 * makes the blank line dated with the current time.
 */
#include "model/Article.h"

ArticleMap Article::toMap() const {
    const QVariant values[] = {
        id ? QVariant::fromValue<qlonglong>(*id) : QVariant(),
        libelle,
        QVariant::fromValue<qlonglong>(quantite),
        prix,
        date.toIsoText(),
        QVariant::fromValue<qlonglong>(type),
        QVariant::fromValue<qlonglong>(quantite_minimale),
    };
    // Catches a missing or extra value, not two swapped ones: their order must follow the names.
    static_assert(std::size(values) == kArticleColumnNames.size());
    ArticleMap map;
    map.reserve(kArticleColumnNames.size());
    for (size_t i = 0; i < kArticleColumnNames.size(); ++i)
        map.emplace_back(QString::fromLatin1(kArticleColumnNames[i]), values[i]);
    return map;
}

Article blankArticle() {
    Article article;
    article.date = LocalDateTime::currentLocal();
    return article;
}
