/*
 * Brings the stored preferences into the running program: one coroutine makes the folder and opens
 * the store, one reads the company record and saves it back, and one publishes only the selected
 * id. A failure in any of them reaches the caller as an exception when the task is awaited.
 */
#include "app/Startup.h"

#include "app/AppState.h"
#include "app/LogLine.h"
#include "app/Paths.h"
#include "store/EntrepriseStore.h"

#include <QDir>

#include <stdexcept>

QCoro::Task<> prepareStorage() {
    const QString directory = Paths::supportDirectory();
    // mkpath also succeeds when the folder already exists, so later starts pass here.
    if (!QDir().mkpath(directory))
        throw std::runtime_error("Impossible de créer le dossier de l'application : " +
                                 directory.toStdString());
    co_await PreferencesStore::open();
}

QCoro::Task<> loadEntreprise() {
    PreferencesStore* store = co_await PreferencesStore::open();
    const auto text = readStoredEntreprise(*store);
    Entreprise entreprise;
    // With nothing stored, a default record is used with its selection explicitly cleared.
    if (text)
        entreprise = Entreprise::fromJsonText(*text);
    else
        entreprise.selectedBoutiqueId = std::nullopt;
    co_await saveEntreprise(std::move(entreprise));
}

QCoro::Task<> loadSelectedBoutique() {
    PreferencesStore* store = co_await PreferencesStore::open();
    const auto text = readStoredEntreprise(*store);
    if (!text) {
        AppState::instance().selectedBoutiqueId.set(std::nullopt);
        co_return;
    }
    const Json object = jsonObjectFromText(*text);
    std::optional<QString> id;
    // A missing key and a JSON null both leave the id empty; a number such as 3 throws instead of
    // being converted.
    if (const auto it = object.find("selectedBoutiqueId"); it != object.end() && !it->is_null()) {
        if (!it->is_string())
            throw JsonTypeError(std::string("type error: \"selectedBoutiqueId\" must be a string, not ") +
                                it->type_name());
        id = toQString(it->get<std::string>());
    }
    // Published only once the type has been checked: a throw above leaves the previous selection
    // in place.
    AppState::instance().selectedBoutiqueId.set(id);
    logLine(QStringLiteral("✅ Boutique sélectionnée chargée : ") + (id ? *id : QStringLiteral("null")));
}
