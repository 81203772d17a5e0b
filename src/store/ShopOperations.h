#pragma once

#include "model/Entreprise.h"
#include "store/PreferencesStore.h"

#include <QCoroTask>

#include <optional>
#include <vector>

inline constexpr const char* kEntrepriseKey = "entreprise";

// The text stored under "entreprise", or nothing.
std::optional<QString> readStoredEntreprise(const PreferencesStore& store);

// Writes the whole record (adding the default shop when it has none) and publishes it.
QCoro::Task<> saveEntreprise(Entreprise entreprise);

// The operations that change single shops and the selection. Each edits the stored JSON object in
// place, so keys the records do not know survive.
QCoro::Task<std::vector<Boutique>> loadBoutiques();
// A shop with `serveur` keeps its lines on that server (see Boutique::serveur): it is named on the
// server first (every till of the company reads the same name), and nothing is stored when the
// server refuses or cannot be reached.
QCoro::Task<Boutique> addBoutique(QString nom, QString ville, std::optional<QString> serveur = std::nullopt);
// The same, saying whether another shop of that server not removed already bears the name.
struct AddedBoutique {
    Boutique boutique;
    bool sameNameElsewhere = false;
};
QCoro::Task<AddedBoutique> addBoutiqueAndCheckName(QString nom, QString ville,
                                                   std::optional<QString> serveur = std::nullopt);
// A server shop's new name or town goes to its server first (a failure stored nothing).
// (A shop moved to a server is named there by the move: store/ShopMoves.)
QCoro::Task<> updateBoutique(Boutique boutique);
// Adds a shop that is already on a server, by its own id, name and town (another till made it):
// this till keeps a copy of it from now on. A shop already listed stays as it is: gives false.
QCoro::Task<bool> joinBoutique(Boutique boutique);
// Writes the names and towns of shops as their servers hold them into the stored record, the
// server not asked (store/ServerShops); the published record follows. Unknown ids are left out.
QCoro::Task<> storeServerNames(std::vector<Boutique> named);
QCoro::Task<> deleteBoutique(QString id);
QCoro::Task<> selectBoutique(QString id);
// The selected shop of the published company record, or nothing.
std::optional<Boutique> currentBoutique();

// A random version-4 UUID in lower case, from the system's secure random source.
QString newShopId();
