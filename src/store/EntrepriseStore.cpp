/*
 * Reads the stored company record, and saves one by writing it before publishing it, so a failed
 * write leaves the application state as it was.
 */
#include "store/EntrepriseStore.h"

#include "core/AppState.h"
#include "core/LogLine.h"

std::optional<QString> readStoredEntreprise(const PreferencesStore& store) {
    return store.read(QString::fromLatin1(kEntrepriseKey));
}

QCoro::Task<> saveEntreprise(Entreprise entreprise) {
    PreferencesStore* store = co_await PreferencesStore::open();
    if (entreprise.boutiques.empty()) {
        entreprise.boutiques = {defaultBoutique()};
        entreprise.selectedBoutiqueId = defaultBoutique().id;
        logLine(QStringLiteral("🆕 Boutique par défaut ajoutée : Main"));
    }
    co_await store->write(QString::fromLatin1(kEntrepriseKey), entreprise.toJsonText());
    auto published = std::make_shared<const Entreprise>(std::move(entreprise));
    // The record goes out before the selection: whoever reacts to the new id already finds its
    // shop in it.
    AppState::instance().entreprise.set(published);
    AppState::instance().selectedBoutiqueId.set(published->selectedBoutiqueId);
}
