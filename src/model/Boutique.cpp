#include "model/Boutique.h"

#include <nlohmann/json.hpp>

Boutique Boutique::fromJson(const Json& object) {
    if (!object.is_object())
        throw JsonTypeError(std::string("type error: a shop must be a JSON object, not ") +
                            object.type_name());
    return Boutique{jsonText(object, "id"), jsonText(object, "nom"), jsonText(object, "ville")};
}

Json Boutique::toJson() const {
    Json object = Json::object();
    object["id"] = toStdString(id);
    object["nom"] = toStdString(nom);
    object["ville"] = toStdString(ville);
    return object;
}

QString Boutique::toString() const {
    return QStringLiteral("Boutique(id: %1, nom: %2, ville: %3)").arg(id, nom, ville);
}

Boutique defaultBoutique() {
    return Boutique{QStringLiteral("articles"), QStringLiteral("Main"), QStringLiteral("Default")};
}
