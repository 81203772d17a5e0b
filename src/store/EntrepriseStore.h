#pragma once

#include "model/Entreprise.h"
#include "store/PreferencesStore.h"

#include <QCoroTask>

#include <optional>

inline constexpr const char* kEntrepriseKey = "entreprise";

// The text stored under "entreprise", or nothing.
std::optional<QString> readStoredEntreprise(const PreferencesStore& store);

// Writes the whole record (adding the default shop when it has none) and publishes it.
QCoro::Task<> saveEntreprise(Entreprise entreprise);
