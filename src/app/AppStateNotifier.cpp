/*
 * Merges the company record and the selected shop id into one snapshot and publishes a new one
 * whenever either value notifies. The constructor takes a first snapshot before it subscribes, so
 * observers have a value to read from the start. routeFor then derives the screen from a snapshot
 * alone, without reading the live state.
 */
#include "app/AppStateNotifier.h"

namespace {
std::unique_ptr<AppStateNotifier>& holder() {
    static std::unique_ptr<AppStateNotifier> notifier;
    return notifier;
}

AppStateSnapshotPtr takeSnapshot() {
    const AppState& state = AppState::instance();
    return std::make_shared<const AppStateSnapshot>(
        AppStateSnapshot{state.entreprise.value(), state.selectedBoutiqueId.value()});
}
} // namespace

AppStateNotifier& AppStateNotifier::instance() {
    if (!holder())
        holder().reset(new AppStateNotifier);
    return *holder();
}

void AppStateNotifier::resetForTests() {
    holder().reset();
}

AppStateNotifier::AppStateNotifier() : snapshot(takeSnapshot()) {
    m_entrepriseSubscription = AppState::instance().entreprise.subscribe([this](const auto&) { refresh(); });
    m_selectionSubscription =
        AppState::instance().selectedBoutiqueId.subscribe([this](const auto&) { refresh(); });
}

// Both callbacks capture this, so they must be gone before the object is.
AppStateNotifier::~AppStateNotifier() {
    AppState::instance().entreprise.unsubscribe(m_entrepriseSubscription);
    AppState::instance().selectedBoutiqueId.unsubscribe(m_selectionSubscription);
}

void AppStateNotifier::refresh() {
    snapshot.set(takeSnapshot());
}

RootScreen routeFor(const AppStateSnapshot& snapshot) {
    // Presence is tested before the id is read: with no id, the result is Shop.
    return snapshot.selectedBoutiqueId && *snapshot.selectedBoutiqueId == QLatin1String("0")
               ? RootScreen::Home
               : RootScreen::Shop;
}
