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
// A shop with `serveur` keeps its lines on that server (see Boutique::serveur).
QCoro::Task<Boutique> addBoutique(QString nom, QString ville, std::optional<QString> serveur = std::nullopt);
QCoro::Task<> updateBoutique(Boutique boutique);
QCoro::Task<> deleteBoutique(QString id);
QCoro::Task<> selectBoutique(QString id);
// The selected shop of the published company record, or nothing.
std::optional<Boutique> currentBoutique();

// A random version-4 UUID in lower case, from the system's secure random source.
QString newShopId();
