#pragma once

#include <QCoroTask>

// Makes sure the support directory exists and opens the preferences store.
QCoro::Task<> prepareStorage();
// Loads the stored company record (creating it on the first start), saves and publishes it.
QCoro::Task<> loadEntreprise();
// Publishes the stored selected shop id.
QCoro::Task<> loadSelectedBoutique();
