#pragma once

#include "core/ProcessInstance.h"

#include "core/AppState.h"

#include <memory>

// Both app-wide values, taken together at one moment. Never changed after it is made.
struct AppStateSnapshot {
    EntreprisePtr entreprise;
    std::optional<QString> selectedBoutiqueId;
};
using AppStateSnapshotPtr = std::shared_ptr<const AppStateSnapshot>;

// Follows both AppState values and holds a fresh snapshot after every change of either; every
// snapshot is a new object, so its observers hear of each one.
class AppStateNotifier final {
  public:
    static AppStateNotifier& instance();
    ~AppStateNotifier();

    Observable<AppStateSnapshotPtr> snapshot;

  private:
    friend class ProcessInstance<AppStateNotifier>;
    AppStateNotifier();
    void refresh();
    int m_entrepriseSubscription = 0;
    int m_selectionSubscription = 0;
};

enum class RootScreen { Home, Shop };

// "0" exactly shows the shop chooser; anything else (an id, "", none) the shop screen.
RootScreen routeFor(const AppStateSnapshot& snapshot);
