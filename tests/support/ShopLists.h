#pragma once

#include "db/ArticleQueries.h"
#include "model/LocalDateTime.h"

// The lists a shop shows, as the screens ask for them (shop "shop").
inline const FetchParams kArticles{true,   QStringList{"libelle"}, false,       std::nullopt,
                                   "shop", std::nullopt,           std::nullopt};
inline const FetchParams kCritical{true,   QStringList{"libelle"}, true,        std::nullopt,
                                   "shop", std::nullopt,           std::nullopt};
inline FetchParams plain(std::int64_t type) {
    return FetchParams{false, std::nullopt, false, type, "shop", std::nullopt, std::nullopt};
}

// A stock line as a screen would save it.
inline Article stockLine(const QString& label, std::int64_t quantity, double price, std::int64_t type,
                         std::int64_t minimum = 0,
                         LocalDateTime date = *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22, 123456)) {
    Article article = blankArticle();
    article.libelle = label;
    article.quantite = quantity;
    article.prix = price;
    article.type = type;
    article.quantite_minimale = minimum;
    article.date = date;
    return article;
}
