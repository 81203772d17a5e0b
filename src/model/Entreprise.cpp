/*
 * Converts a company to and from JSON, shop by shop through `Boutique`. The text forms only wrap
 * the object forms, so both follow the same rules, and a value of the wrong kind throws
 * `JsonTypeError`.
 */
#include "model/Entreprise.h"

#include <nlohmann/json.hpp>

Json boutiquesArray(const Json& object) {
    const auto it = object.find("boutiques");
    if (it == object.end() || it->is_null())
        return Json::array();
    if (!it->is_array())
        throw JsonTypeError(std::string("type error: \"boutiques\" must be an array, not ") +
                            it->type_name());
    return *it;
}

Entreprise Entreprise::fromJson(const Json& object) {
    // Needed before any `find`, which on a non-object finds nothing: an array would read as a
    // company without shops.
    if (!object.is_object())
        throw JsonTypeError(std::string("type error: expected a JSON object, not ") + object.type_name());
    Entreprise entreprise;
    for (const Json& element : boutiquesArray(object))
        entreprise.boutiques.push_back(Boutique::fromJson(element));
    // Always sets the optional: an absent or null id becomes an empty text, not `nullopt`.
    entreprise.selectedBoutiqueId = jsonText(object, "selectedBoutiqueId");
    return entreprise;
}

Json Entreprise::toJson() const {
    Json list = Json::array();
    for (const Boutique& boutique : boutiques)
        list.push_back(boutique.toJson());
    Json object = Json::object();
    object["boutiques"] = std::move(list);
    object["selectedBoutiqueId"] =
        selectedBoutiqueId ? Json(toStdString(*selectedBoutiqueId)) : Json(nullptr);
    return object;
}

Entreprise Entreprise::fromJsonText(const QString& text) {
    return fromJson(jsonObjectFromText(text));
}

QString Entreprise::toJsonText() const {
    return jsonToText(toJson());
}
