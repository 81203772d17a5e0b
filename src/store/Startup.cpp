/*
 * Coroutine steps that bring the stored data into AppState and then push out writes still waiting
 * in shop journals. The stored company text is read twice: once as a full record, which is saved
 * back, and once as raw JSON for the selected shop id alone. Sending takes its shops from the
 * company held in AppState, so it does nothing until one has been published there. A failure to
 * load the record is thrown to the caller, while an unreadable journal is only logged.
 */
#include "store/Startup.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/PrivateFiles.h"
#include "core/RunDetached.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ShopJournal.h"
#include "store/JournalSender.h"
#include "store/ShopOperations.h"
#include "store/ShopSync.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

QCoro::Task<> prepareStorage() {
    const QString directory = Paths::supportDirectory();
    if (!PrivateFiles::makeFolder(directory))
        throw std::runtime_error(
            QCoreApplication::translate("Startup", "Impossible de créer le dossier de l'application : %1")
                .arg(directory)
                .toStdString());
    // The task gets a name before it is awaited because g++ 12 destroys a temporary built inside a
    // co_await expression twice.
    auto opening = PreferencesStore::open();
    co_await std::move(opening);
}

QCoro::Task<> loadEntreprise() {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    Entreprise entreprise;
    try {
        const auto text = readStoredEntreprise(*store);
        if (text)
            entreprise = Entreprise::fromJsonText(*text);
        else
            entreprise.selectedBoutiqueId = std::nullopt;
    } catch (...) {
        // A damaged record is never replaced: a copy of the file is kept and start-up stops.
        const QString reason = errorText(std::current_exception());
        // Ends up holding either the copy's location or the error that prevented the copy, so a
        // failed copy never hides why the record could not be read.
        QString kept;
        try {
            kept = QCoreApplication::translate("Startup", "\nUne copie du fichier a été conservée : ") +
                   store->keepCopyAside();
        } catch (...) {
            kept = QStringLiteral("\n") + errorText(std::current_exception());
        }
        throw std::runtime_error(
            (QCoreApplication::translate("Startup", "La fiche de l'entreprise enregistrée est illisible : %1")
                 .arg(reason) +
             kept)
                .toStdString());
    }
    // Reached only when the record was read or none existed; the throw above keeps a blank company
    // from overwriting a damaged one.
    auto saving = saveEntreprise(std::move(entreprise));
    co_await std::move(saving);
}

QCoro::Task<> loadSelectedBoutique() {
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    const auto text = readStoredEntreprise(*store);
    if (!text) {
        AppState::instance().selectedBoutiqueId.set(std::nullopt);
        co_return;
    }
    const Json object = jsonObjectFromText(*text);
    std::optional<QString> id;
    // A missing key and a JSON null both publish no selection, but another type, such as the
    // number 7, throws before AppState is touched.
    if (const auto it = object.find("selectedBoutiqueId"); it != object.end() && !it->is_null()) {
        if (!it->is_string())
            throw JsonTypeError(std::string("type error: \"selectedBoutiqueId\" must be a string, not ") +
                                it->type_name());
        id = toQString(it->get<std::string>());
    }
    AppState::instance().selectedBoutiqueId.set(id);
    logLine(QStringLiteral("✅ Boutique sélectionnée chargée : ") + (id ? *id : QStringLiteral("null")));
}

QCoro::Task<> sendWaitingJournals() {
    const EntreprisePtr company = AppState::instance().entreprise.value();
    if (!company)
        co_return;
    std::vector<Boutique> servers;
    for (const Boutique& shop : company->boutiques)
        if (shop.serveur)
            servers.push_back(shop);
    // The lambda captures its own copy of the shops, so the job does not depend on the company
    // record staying unchanged.
    auto reading = DatabaseWorker::instance().run([servers] {
        std::vector<Boutique> waiting;
        for (const Boutique& shop : servers) {
            const QString path = ShopJournal::filePath(shop.id);
            try {
                if (!QFileInfo::exists(path))
                    continue;
                // Closed again after (the sender opens it when it sends).
                const BorrowedConnection journal(path);
                ShopJournal::ensure(*journal);
                if (ShopJournal::pendingCount(*journal) > 0)
                    waiting.push_back(shop);
            } catch (...) {
                // Caught per shop, so one bad journal does not stop the remaining ones from being
                // checked.
                logLine(QStringLiteral("⚠️ Journal de la boutique non lu : ") + shop.nom +
                        QStringLiteral(" : ") + errorText(std::current_exception()));
            }
        }
        return waiting;
    });
    const std::vector<Boutique> waiting = co_await std::move(reading);
    for (const Boutique& shop : waiting) {
        // Looked up after the count, so a shop opened meanwhile goes through its own sync. The
        // dereference below is valid because only shops with a server were kept.
        if (const auto open = ShopSync::openFor(shop.id))
            open->retryNow();
        else
            JournalSender::sendInBackground(shop.id, *shop.serveur);
    }
}
