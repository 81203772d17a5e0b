#pragma once

#include "model/Boutique.h"

#include <optional>
#include <vector>

// The company: its shops and the selected shop id ("0": none, show the chooser).
struct Entreprise {
    std::vector<Boutique> boutiques;
    std::optional<QString> selectedBoutiqueId;

    static Entreprise fromJson(const Json& object);
    Json toJson() const;
    static Entreprise fromJsonText(const QString& text);
    QString toJsonText() const;

    bool operator==(const Entreprise&) const = default;
};

// Reads the "boutiques" array of a stored company object: absent or null gives an empty array.
Json boutiquesArray(const Json& object);
