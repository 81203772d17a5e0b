#pragma once

#include "model/Json.h"

#include <QString>

#include <optional>

// One shop; the same shape carries the home screen's web links (address, label, subtitle).
struct Boutique {
    QString id;
    QString nom;
    QString ville;
    // A shop kept on a server: its libpq connection string, without password ("host=… dbname=…
    // user=…"). Absent for a shop kept in its own file, and then not written at all, so that such a
    // shop's stored text stays what it always was.
    std::optional<QString> serveur = std::nullopt;

    static Boutique fromJson(const Json& object);
    Json toJson() const;
    QString toString() const;
    // A record whose id holds "https" is a web link, any other a shop.
    bool isWebLink() const { return id.contains(QLatin1String("https")); }
    bool isOnServer() const { return serveur.has_value(); }

    bool operator==(const Boutique&) const = default;
};

// The shop that start-up creates when the company has none.
Boutique defaultBoutique();
