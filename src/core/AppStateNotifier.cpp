#include "core/AppStateNotifier.h"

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
    return snapshot.selectedBoutiqueId && *snapshot.selectedBoutiqueId == QLatin1String("0")
               ? RootScreen::Home
               : RootScreen::Shop;
}
