#pragma once

#include "model/Boutique.h"

#include <QCoroTask>

#include <optional>
#include <vector>

// The operations that change single shops and the selection. Each edits the stored JSON object in
// place, so keys the records do not know survive.
QCoro::Task<std::vector<Boutique>> loadBoutiques();
QCoro::Task<Boutique> addBoutique(QString nom, QString ville);
QCoro::Task<> updateBoutique(Boutique boutique);
QCoro::Task<> deleteBoutique(QString id);
QCoro::Task<> selectBoutique(QString id);
// The selected shop of the published company record, or nothing.
std::optional<Boutique> currentBoutique();

// A random version-4 UUID in lower case, from the system's secure random source.
QString newShopId();
