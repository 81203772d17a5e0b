#include "store/ShopOperations.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerDirectory.h"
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

namespace {
// Names the shop on its server (server worker): every till reads that name, and a new till finds
// the shop there to join it.
QCoro::Task<ServerDirectory::Recorded> recordOnServer(Boutique boutique) {
    auto recording = ServerWorker::instance().run(
        [server = *boutique.serveur, id = boutique.id, nom = boutique.nom, ville = boutique.ville] {
            return withServerConnection(server, [&](const std::shared_ptr<ServerConnection>& connection) {
                return ServerDirectory::record(*connection, id, nom, ville);
            });
        });
    co_return co_await std::move(recording);
}
} // namespace

QCoro::Task<Boutique> addBoutique(QString nom, QString ville, std::optional<QString> serveur) {
    auto adding = addBoutiqueAndCheckName(std::move(nom), std::move(ville), std::move(serveur));
    AddedBoutique added = co_await std::move(adding);
    co_return std::move(added.boutique);
}

QCoro::Task<AddedBoutique> addBoutiqueAndCheckName(QString nom, QString ville,
                                                   std::optional<QString> serveur) {
    Boutique boutique{newShopId(), std::move(nom), std::move(ville), std::move(serveur)};
    AddedBoutique added{boutique, false};
    if (boutique.isOnServer()) {
        auto recording = recordOnServer(boutique);
        added.sameNameElsewhere = (co_await std::move(recording)).sameNameElsewhere;
    }
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    Json object = storedObject(*store).value_or(Json::object());
    Json list = boutiquesArray(object);
    list.push_back(boutique.toJson());
    auto writing = writeObject(store, std::move(object), std::move(list));
    co_await std::move(writing);
    // A shop on a server has no file here: its lines are in the server's tables.
    if (!boutique.isOnServer()) {
        auto creating = StockDatabase::createShopDatabase(boutique.id);
        co_await std::move(creating);
    }
    co_return added;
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

namespace {
// The stored record of shop `id`; throws when there is none.
Boutique storedBoutique(const PreferencesStore& store, const QString& id) {
    std::optional<Json> object = storedObject(store);
    if (!object)
        throw std::runtime_error(QCoreApplication::translate("ShopOperations", kNoRecord).toStdString());
    for (const Json& element : boutiquesArray(*object))
        if (element.is_object() && element.value("id", Json()) == Json(toStdString(id)))
            return Boutique::fromJson(element);
    shopIsGone(id);
}
} // namespace

QCoro::Task<> updateBoutique(Boutique boutique) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    // A server shop renamed: the server's name first (a shop moved there was named by the move).
    const Boutique stored = storedBoutique(*store, boutique.id);
    if (boutique.isOnServer() && stored.isOnServer() &&
        (stored.nom != boutique.nom || stored.ville != boutique.ville)) {
        auto recording = recordOnServer(boutique);
        co_await std::move(recording);
    }
    // Read again: the record may have changed while the server answered.
    std::optional<Json> object = storedObject(*store);
    if (!object)
        throw std::runtime_error(QCoreApplication::translate("ShopOperations", kNoRecord).toStdString());
    Json list = boutiquesArray(*object);
    bool found = false;
    for (Json& element : list) {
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

QCoro::Task<bool> joinBoutique(Boutique boutique) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    Json object = storedObject(*store).value_or(Json::object());
    Json list = boutiquesArray(object);
    const Json wanted(toStdString(boutique.id));
    if (std::any_of(list.begin(), list.end(), [&](const Json& element) {
            return element.is_object() && element.value("id", Json()) == wanted;
        }))
        co_return false;
    list.push_back(boutique.toJson());
    auto writing = writeObject(store, std::move(object), std::move(list));
    co_await std::move(writing);
    logLine(
        QStringLiteral("✅ Boutique du serveur ajoutée à ce poste : %1 (%2)").arg(boutique.nom, boutique.id));
    co_return true;
}

QCoro::Task<> storeServerNames(std::vector<Boutique> named) {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    std::optional<Json> object = storedObject(*store);
    if (!object)
        co_return;
    Json list = boutiquesArray(*object);
    bool changed = false;
    for (Json& element : list) {
        if (!element.is_object())
            continue;
        for (const Boutique& shop : named) {
            if (element.value("id", Json()) != Json(toStdString(shop.id)))
                continue;
            // The two keys only: what else the record holds stays as it is.
            const Boutique stored = Boutique::fromJson(element);
            if (stored.nom != shop.nom || stored.ville != shop.ville) {
                element["nom"] = toStdString(shop.nom);
                element["ville"] = toStdString(shop.ville);
                changed = true;
            }
        }
    }
    if (!changed)
        co_return;
    (*object)["boutiques"] = list;
    auto writing = writeObject(store, *object, list);
    co_await std::move(writing);
    // The shop screen's title and the chooser read the published record.
    if (AppState::instance().entreprise.value())
        AppState::instance().entreprise.set(
            std::make_shared<const Entreprise>(Entreprise::fromJson(*object)));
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
