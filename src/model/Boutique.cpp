/*
 * Converts a shop to and from JSON and to a readable text; the server string is left out wherever
 * it is unset, so its absence survives a round trip.
 */
#include "model/Boutique.h"

#include <nlohmann/json.hpp>

Boutique Boutique::fromJson(const Json& object) {
    if (!object.is_object())
        throw JsonTypeError(std::string("type error: a shop must be a JSON object, not ") +
                            object.type_name());
    Boutique shop{jsonText(object, "id"), jsonText(object, "nom"), jsonText(object, "ville")};
    // A missing key and an explicit null both leave serveur unset.
    if (const auto it = object.find("serveur"); it != object.end() && !it->is_null())
        shop.serveur = jsonText(object, "serveur");
    return shop;
}

Json Boutique::toJson() const {
    Json object = Json::object();
    object["id"] = toStdString(id);
    object["nom"] = toStdString(nom);
    object["ville"] = toStdString(ville);
    if (serveur)
        object["serveur"] = toStdString(*serveur);
    return object;
}

QString Boutique::toString() const {
    // Filling the three markers in one call keeps a "%1" inside a name from being replaced in
    // turn.
    const QString text = QStringLiteral("Boutique(id: %1, nom: %2, ville: %3").arg(id, nom, ville);
    return serveur ? text + QStringLiteral(", serveur: %1)").arg(*serveur) : text + QLatin1Char(')');
}

Boutique defaultBoutique() {
    return Boutique{QStringLiteral("articles"), QStringLiteral("Main"), QStringLiteral("Default")};
}
