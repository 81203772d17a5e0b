#pragma once

#include "model/Json.h"

#include <QString>

// One shop; the same shape carries the home screen's web links (address, label, subtitle).
struct Boutique {
    QString id;
    QString nom;
    QString ville;

    static Boutique fromJson(const Json& object);
    Json toJson() const;
    QString toString() const;
    // A record whose id holds "https" is a web link, any other a shop.
    bool isWebLink() const { return id.contains(QLatin1String("https")); }

    bool operator==(const Boutique&) const = default;
};

// The shop that start-up creates when the company has none.
Boutique defaultBoutique();
