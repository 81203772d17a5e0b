/*
 * Edits the company record, stored as one JSON text in the preferences, and publishes it to
 * AppState. Operations on a single shop or on the selection parse the stored text, change that
 * part and write the whole object back. saveEntreprise and selectBoutique then set AppState;
 * adding, updating and deleting a shop do not set it themselves, so currentBoutique, which looks
 * at the published record, can lag behind loadBoutiques, which looks at the stored one. Refusals
 * are thrown as std::runtime_error with a translated text.
 */
#include "store/ShopOperations.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "db/StockDatabase.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QUuid>

std::optional<QString> readStoredEntreprise(const PreferencesStore& store) {
    return store.read(QString::fromLatin1(kEntrepriseKey));
}

QCoro::Task<> saveEntreprise(Entreprise entreprise) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    // Remembered before the list is filled, because the same answer decides further down whether a
    // file has to be created.
    const bool addDefault = entreprise.boutiques.empty();
    if (addDefault) {
        entreprise.boutiques = {defaultBoutique()};
        entreprise.selectedBoutiqueId = defaultBoutique().id;
        logLine(QStringLiteral("🆕 Boutique par défaut ajoutée : Main"));
    }
    auto writing = store->write(QString::fromLatin1(kEntrepriseKey), entreprise.toJsonText());
    co_await std::move(writing);
    // Every shop the program lists has its file from the start: a file found missing later was
    // lost, never a shop not yet opened.
    if (addDefault) {
        auto creating = StockDatabase::createShopDatabase(defaultBoutique().id);
        co_await std::move(creating);
    }
    // `entreprise` is moved from here on, so the selected id is taken from the published object.
    // That object is const and shared: a reader holding the former record keeps it unchanged.
    auto published = std::make_shared<const Entreprise>(std::move(entreprise));
    // The record goes out before the id, so code reacting to the id finds the matching shops
    // already there.
    AppState::instance().entreprise.set(published);
    AppState::instance().selectedBoutiqueId.set(published->selectedBoutiqueId);
}

namespace {
const QString kKey = QString::fromLatin1(kEntrepriseKey);

// The stored company object, decoded, or nothing when no record is stored.
std::optional<Json> storedObject(const PreferencesStore& store) {
    // An absent record stays distinct from an empty object: addBoutique starts a new object from
    // it, while update, delete and select refuse.
    const auto text = readStoredEntreprise(store);
    if (!text)
        return std::nullopt;
    return jsonObjectFromText(*text);
}

// Puts the shops back into the object and writes it whole.
QCoro::Task<> writeObject(PreferencesStore* store, Json object, Json boutiques) {
    // The array alone is replaced; the object's other keys are written back as they were read.
    object["boutiques"] = std::move(boutiques);
    const QString text = jsonToText(object);
    auto writing = store->write(kKey, text);
    co_await std::move(writing);
}
} // namespace

QString newShopId() {
    // A random (version 4) UUID, in lower case, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Reads the stored text rather than AppState, so a shop just added is in the list even before a
// new record is published. No record gives an empty list.
QCoro::Task<std::vector<Boutique>> loadBoutiques() {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    std::vector<Boutique> list;
    const auto text = readStoredEntreprise(*store);
    if (!text)
        co_return list;
    for (const Json& element : boutiquesArray(jsonFromText(*text)))
        list.push_back(Boutique::fromJson(element));
    co_return list;
}

QCoro::Task<Boutique> addBoutique(QString nom, QString ville, std::optional<QString> serveur) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    // The first shop can be added before any company was saved: the record then starts with
    // nothing but its list.
    Json object = storedObject(*store).value_or(Json::object());
    Json list = boutiquesArray(object);
    Boutique boutique{newShopId(), std::move(nom), std::move(ville), std::move(serveur)};
    list.push_back(boutique.toJson());
    auto writing = writeObject(store, std::move(object), std::move(list));
    co_await std::move(writing);
    // A shop on a server has no file here: its lines are in the server's tables.
    if (!boutique.isOnServer()) {
        auto creating = StockDatabase::createShopDatabase(boutique.id);
        co_await std::move(creating);
    }
    co_return boutique;
}

namespace {
const char* const kNoRecord =
    QT_TRANSLATE_NOOP("ShopOperations", "aucune entreprise n’est enregistrée sur ce poste");

// A shop the record no longer holds (removed meanwhile, by another window or a restored
// preferences file): the operation fails with the reason instead of doing nothing.
[[noreturn]] void shopIsGone(const QString& id) {
    throw std::runtime_error(
        QCoreApplication::translate(
            "ShopOperations",
            "aucune boutique ne porte l’identifiant « %1 » : elle a peut-être été supprimée")
            .arg(id)
            .toStdString());
}
} // namespace

// Replaces the shop's element where it stands, so the order of the list does not change. The id is
// the key and cannot be changed here: an unknown one throws.
QCoro::Task<> updateBoutique(Boutique boutique) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    std::optional<Json> object = storedObject(*store);
    if (!object)
        throw std::runtime_error(QCoreApplication::translate("ShopOperations", kNoRecord).toStdString());
    Json list = boutiquesArray(*object);
    bool found = false;
    for (Json& element : list) {
        // The is_object test has to come first, since value() throws on anything but an object. An
        // element without an id yields null, which equals no string.
        if (element.is_object() && element.value("id", Json()) == Json(toStdString(boutique.id))) {
            element = boutique.toJson();
            found = true;
            break;
        }
    }
    if (!found)
        shopIsGone(boutique.id);
    auto writing = writeObject(store, std::move(*object), std::move(list));
    co_await std::move(writing);
}

// Removes the shop from the record alone; its file or server lines and the stored selection are
// left as they are.
QCoro::Task<> deleteBoutique(QString id) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    std::optional<Json> object = storedObject(*store);
    if (!object)
        throw std::runtime_error(QCoreApplication::translate("ShopOperations", kNoRecord).toStdString());
    const Json wanted(toStdString(id));
    Json kept = Json::array();
    bool found = false;
    // Unlike an update, which stops at the first match, this drops every element with the id.
    // Elements that are not objects are kept, and the others are moved because `kept` replaces the
    // old array.
    for (Json& element : boutiquesArray(*object)) {
        if (element.is_object() && element.value("id", Json()) == wanted)
            found = true;
        else
            kept.push_back(std::move(element));
    }
    if (!found)
        shopIsGone(id);
    auto writing = writeObject(store, std::move(*object), std::move(kept));
    co_await std::move(writing);
}

// Checks the id against the stored list before writing, so a refused selection changes neither the
// preferences nor AppState.
QCoro::Task<> selectBoutique(QString id) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    std::optional<Json> stored = storedObject(*store);
    if (!stored) {
        logLine(QStringLiteral("⚠️ Impossible d’enregistrer : aucune entreprise trouvée."));
        throw std::runtime_error(QCoreApplication::translate("ShopOperations", kNoRecord).toStdString());
    }
    Json object = std::move(*stored);
    const Json wanted(toStdString(id));
    const Json shops = boutiquesArray(object);
    // "0" is the chooser; any other id must be a shop of the record.
    if (id != QLatin1String("0") && std::none_of(shops.begin(), shops.end(), [&](const Json& element) {
            return element.is_object() && element.value("id", Json()) == wanted;
        }))
        shopIsGone(id);
    object["selectedBoutiqueId"] = toStdString(id);
    const QString text = jsonToText(object);
    auto writing = store->write(kKey, text);
    co_await std::move(writing);
    AppState::instance().selectedBoutiqueId.set(id);
    // Built from the object just stored, so shops added, changed or deleted since the last
    // publication appear in AppState too.
    AppState::instance().entreprise.set(std::make_shared<const Entreprise>(Entreprise::fromJson(object)));
    logLine(QStringLiteral("✅ Boutique sélectionnée mise à jour dans l’entreprise : ") + id);
}

// Gives a copy of the shop. An id that no published shop bears gives nothing, which includes a
// shop stored but not yet published.
std::optional<Boutique> currentBoutique() {
    // This pointer keeps the record alive through the loop even if another one is published.
    const EntreprisePtr entreprise = AppState::instance().entreprise.value();
    if (!entreprise || !entreprise->selectedBoutiqueId) {
        logLine(QStringLiteral("⚠️ Aucune entreprise ou boutique sélectionnée."));
        return std::nullopt;
    }
    // The selected shop's id, never the record: a shop's connection string may name its server.
    logLine(QStringLiteral("Voici l'identifiant => ") + entreprise->selectedBoutiqueId.value_or(QString()));
    logLine(QStringLiteral("Voici la taille => ") + QString::number(entreprise->boutiques.size()));
    for (const Boutique& boutique : entreprise->boutiques)
        if (boutique.id == *entreprise->selectedBoutiqueId)
            return boutique;
    logLine(QStringLiteral("❌ Erreur récupération boutique : aucune boutique ne porte l’identifiant «%1»")
                .arg(*entreprise->selectedBoutiqueId));
    return std::nullopt;
}
