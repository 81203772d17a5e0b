#include "model/Article.h"

namespace {
const QVariant* find(const ArticleMap& row, const char* name) {
    for (const auto& [key, value] : row)
        if (key == QLatin1String(name))
            return &value;
    return nullptr;
}

[[noreturn]] void typeError(const char* name, const QVariant& value, const char* expected) {
    throw RowTypeError(std::string("type error: column \"") + name + "\" holds " +
                       (value.isNull() ? "NULL" : value.typeName()) + ", expected " + expected);
}

bool isInteger(const QVariant& value) {
    const auto id = value.typeId();
    return !value.isNull() && (id == QMetaType::LongLong || id == QMetaType::Int ||
                               id == QMetaType::ULongLong || id == QMetaType::UInt || id == QMetaType::Long);
}

std::int64_t integer(const ArticleMap& row, const char* name, bool nullGivesZero) {
    const QVariant* value = find(row, name);
    if ((!value || value->isNull()) && nullGivesZero)
        return 0;
    if (!value)
        throw RowTypeError(std::string("column \"") + name + "\" is missing");
    if (!isInteger(*value))
        typeError(name, *value, "an integer");
    return value->toLongLong();
}
} // namespace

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
    static_assert(std::size(values) == kArticleColumnNames.size());
    ArticleMap map;
    map.reserve(kArticleColumnNames.size());
    for (size_t i = 0; i < kArticleColumnNames.size(); ++i)
        map.emplace_back(QString::fromLatin1(kArticleColumnNames[i]), values[i]);
    return map;
}

Article Article::fromMap(const ArticleMap& row) {
    Article article = blankArticle();
    if (const QVariant* id = find(row, "id"); id && !id->isNull()) {
        if (!isInteger(*id))
            typeError("id", *id, "an integer");
        article.id = id->toLongLong();
    }
    const QVariant* libelle = find(row, "libelle");
    if (!libelle || libelle->typeId() != QMetaType::QString || libelle->isNull())
        typeError("libelle", libelle ? *libelle : QVariant(), "a text");
    article.libelle = libelle->toString();
    article.quantite = integer(row, "quantite", false);
    const QVariant* prix = find(row, "prix");
    if (!prix || prix->typeId() != QMetaType::Double || prix->isNull())
        typeError("prix", prix ? *prix : QVariant(), "a real number");
    article.prix = prix->toDouble();
    const QVariant* date = find(row, "date");
    if (!date || date->typeId() != QMetaType::QString || date->isNull())
        typeError("date", date ? *date : QVariant(), "a text");
    const auto parsed = LocalDateTime::parseIso(date->toString());
    if (!parsed)
        throw RowTypeError("invalid date format: \"" + date->toString().toStdString() + "\"");
    article.date = *parsed;
    article.type = integer(row, "type", false);
    article.quantite_minimale = integer(row, "quantite_minimale", true);
    return article;
}

Article blankArticle() {
    Article article;
    article.date = LocalDateTime::currentLocal();
    return article;
}
