#pragma once

#include "model/Article.h"

#include <QString>

// Every field of a stock line in one text, to compare shown rows with the rows of a fresh fetch.
inline QString lineText(const Article& a) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(a.id ? QString::number(*a.id) : QStringLiteral("-"), a.libelle)
        .arg(a.quantite)
        .arg(a.prix)
        .arg(a.date.toIsoText())
        .arg(a.type)
        .arg(a.quantite_minimale);
}
