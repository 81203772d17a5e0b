#include "core/AppStateNotifier.h"

#include <algorithm>

namespace {

AppStateSnapshotPtr takeSnapshot() {
    const AppState& state = AppState::instance();
    return std::make_shared<const AppStateSnapshot>(
        AppStateSnapshot{state.entreprise.value(), state.selectedBoutiqueId.value()});
}
} // namespace

AppStateNotifier& AppStateNotifier::instance() {
    return ProcessInstance<AppStateNotifier>::get();
}

AppStateNotifier::AppStateNotifier() : snapshot(takeSnapshot()) {
    m_entrepriseSubscription = AppState::instance().entreprise.subscribe([this](const auto&) { refresh(); });
    m_selectionSubscription =
        AppState::instance().selectedBoutiqueId.subscribe([this](const auto&) { refresh(); });
}

AppStateNotifier::~AppStateNotifier() {
    AppState::instance().entreprise.unsubscribe(m_entrepriseSubscription);
    AppState::instance().selectedBoutiqueId.unsubscribe(m_selectionSubscription);
}

void AppStateNotifier::refresh() {
    snapshot.set(takeSnapshot());
}

RootScreen routeFor(const AppStateSnapshot& snapshot) {
    const std::optional<QString>& id = snapshot.selectedBoutiqueId;
    if (id && *id == QLatin1String("0"))
        return RootScreen::Home;
    // A selected id the loaded record does not list (a shop removed meanwhile, a record edited
    // by hand) opens the chooser: a shop screen would open a file no shop names.
    if (id && snapshot.entreprise &&
        std::none_of(snapshot.entreprise->boutiques.begin(), snapshot.entreprise->boutiques.end(),
                     [&](const Boutique& shop) { return shop.id == *id; }))
        return RootScreen::Home;
    return RootScreen::Shop;
}
