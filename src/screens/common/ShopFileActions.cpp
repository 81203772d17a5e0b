#include "screens/common/ShopFileActions.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/RunDetached.h"
#include "db/AutomaticBackup.h"
#include "db/DatabaseWorker.h"
#include "db/ShopFileBackup.h"
#include "model/LocalDateTime.h"
#include "store/ShopMoves.h"
#include "ui/Pickers.h"
#include "ui/TransientMessage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QWidget>

QCoro::Task<> backupShopDatabase(QWidget* screen, Boutique shop) {
    // The message goes to the window, which outlives the screen.
    QPointer<QWidget> window = screen ? screen->window() : nullptr;
    QString error;
    try {
        const LocalDateTime now = Clock::current().now();
        // A server shop is read from its server into a file of the same format.
        const bool onServer = shop.isOnServer();
        auto backingUp =
            onServer ? backupServerShop(std::move(shop), now) : backupShopFile(std::move(shop), now);
        const QString path = co_await std::move(backingUp);
        TransientMessage::show(window,
                               QCoreApplication::translate("ShopFileActions", "Sauvegarde réussie ✅ : ") +
                                   Paths::shown(path));
        logLine(QStringLiteral("Sauvegarde réussie  ✅: ") + Paths::shown(path));
        co_return;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    TransientMessage::show(
        window, QCoreApplication::translate("ShopFileActions", "Erreur lors de la sauvegarde  ❌:  ") + error,
        TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
    logLine(QStringLiteral("Erreur lors de la sauvegarde  ❌: ") + error);
}

QCoro::Task<> backUpAutomatically(QWidget* screen, QString shopId) {
    QPointer<QWidget> shown(screen);
    QString error;
    try {
        const LocalDateTime now = Clock::current().now();
        // A clock set back (a flat battery, a wrong time zone) is said once in a run: the copies
        // are still kept by the time they were made, but the dates the program writes are wrong.
        bool& clockSaid = AppState::instance().clockSetBackSaid;
        std::optional<QDate> later;
        if (!clockSaid) {
            // The folder is read on the database worker, never on the window's thread.
            auto reading = DatabaseWorker::instance().run(
                [shopId, today = now.date()] { return copyDayAfter(shopId, today); });
            later = co_await std::move(reading);
        }
        if (later && !clockSaid && shown) {
            clockSaid = true;
            const QString text =
                QCoreApplication::translate(
                    "ShopFileActions",
                    "⚠️ L'horloge de l'ordinateur indique le %1, avant la dernière copie "
                    "automatique de la boutique (du %2) : vérifiez la date et l'heure.")
                    .arg(LocalDateTime::dayText(now.date()), LocalDateTime::dayText(*later));
            logLine(text);
            TransientMessage::show(shown->window(), text, TransientMessage::kFailureMs,
                                   TransientMessage::Kind::Failure);
        }
        auto backingUp = backUpShopIfDue(std::move(shopId), now);
        if (const std::optional<QString> path = co_await std::move(backingUp))
            logLine(QStringLiteral("Sauvegarde automatique ✅ : ") + Paths::shown(*path));
        co_return;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    logLine(QStringLiteral("❌ Sauvegarde automatique impossible : ") + error);
    if (shown)
        TransientMessage::show(
            shown->window(),
            QCoreApplication::translate("ShopFileActions", "❌ Sauvegarde automatique impossible : ") + error,
            TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
}

namespace {
// "Copie du 16/12/2026 à 09:12 — 1 204 lignes".
QString automaticCopyText(const AutomaticCopy& copy) {
    QString lines = QCoreApplication::translate("ShopFileActions", "illisible");
    if (copy.lines)
        lines = *copy.lines == 0   ? QCoreApplication::translate("ShopFileActions", "aucune ligne")
                : *copy.lines == 1 ? QCoreApplication::translate("ShopFileActions", "1 ligne")
                                   : QLocale().toString(static_cast<qlonglong>(*copy.lines)) +
                                         QCoreApplication::translate("ShopFileActions", " lignes");
    return QCoreApplication::translate("ShopFileActions", "Copie du %1 à %2 — %3")
        .arg(LocalDateTime::dayText(copy.made.date()), copy.made.toString(QStringLiteral("HH:mm")), lines);
}

// The file a restore reads: one of the shop's own daily copies, newest first, or another file
// picked in the downloads folder (where "Sauvegarder" puts its copies).
QCoro::Task<std::optional<QString>> chooseRestoreSource(QPointer<QWidget> window, Boutique shop) {
    auto listing = listAutomaticBackups(shop.id);
    const std::vector<AutomaticCopy> copies = co_await std::move(listing);
    if (!copies.empty()) {
        QStringList choices;
        for (const AutomaticCopy& copy : copies)
            choices << automaticCopyText(copy);
        choices << QCoreApplication::translate("ShopFileActions", "Autre fichier…");
        const std::optional<int> chosen = Confirmation::current().chooseFromList(
            window, QCoreApplication::translate("ShopFileActions", "Restaurer"),
            QCoreApplication::translate(
                "ShopFileActions",
                "Restaurer « %1 » depuis une copie de chaque jour, ou depuis un autre fichier :")
                .arg(shop.nom),
            choices, QCoreApplication::translate("ShopFileActions", "Choisir"));
        if (!chosen)
            co_return std::nullopt;
        if (*chosen < static_cast<int>(copies.size()))
            co_return copies[static_cast<std::size_t>(*chosen)].path;
    }
    co_return FilePicker::current().pickFile(window, {QStringLiteral("db"), QStringLiteral("sqlite")},
                                             Paths::downloadsDirectory());
}
} // namespace

QCoro::Task<> restoreShopDatabase(QWidget* screen, Boutique shop) {
    QPointer<QWidget> window = screen ? screen->window() : nullptr;
    QString error;
    try {
        auto choosing = chooseRestoreSource(window, shop);
        const std::optional<QString> source = co_await std::move(choosing);
        if (!source)
            co_return;
        // A file the shop could not open is refused before anything is asked or touched.
        auto checking = checkRestoreSource(*source);
        co_await std::move(checking);
        const QString nom = shop.nom;
        if (!Confirmation::current().confirm(
                window, QCoreApplication::translate("ShopFileActions", "Restaurer"),
                QCoreApplication::translate("ShopFileActions",
                                            "Remplacer les lignes de « %1 » par celles de ce fichier ?")
                    .arg(nom),
                QCoreApplication::translate("ShopFileActions", "Remplacer")))
            co_return;
        const LocalDateTime now = Clock::current().now();
        if (shop.isOnServer()) {
            // The server's lines are replaced; the ones it had are kept in a file here first.
            auto restoring = restoreServerShop(std::move(shop), *source, now);
            const QString aside = co_await std::move(restoring);
            TransientMessage::show(
                window,
                QCoreApplication::translate("ShopFileActions", "✅ Lignes restaurées sur le serveur pour ") +
                    nom +
                    QCoreApplication::translate("ShopFileActions",
                                                ". Les anciennes lignes sont conservées : ") +
                    Paths::shown(aside),
                8000);
            co_return;
        }
        auto restoring = restoreShopFile(std::move(shop), *source, now);
        const RestoreResult result = co_await std::move(restoring);
        QString done = QCoreApplication::translate("ShopFileActions", "✅ Base restaurée pour ") + nom;
        if (result.setAside) {
            logLine(QStringLiteral("🗄 Ancienne base renommée : ") + Paths::shown(*result.setAside));
            done += QCoreApplication::translate("ShopFileActions", ". L'ancienne base est conservée : ") +
                    Paths::shown(*result.setAside);
        }
        TransientMessage::show(window, done, 8000);
        logLine(QStringLiteral("✅ Base restaurée depuis ") + Paths::shown(*source) +
                QStringLiteral(" vers ") + Paths::shown(result.target));
        co_return;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    TransientMessage::show(
        window, QCoreApplication::translate("ShopFileActions", "❌ Erreur lors de la restauration : ") + error,
        TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
    logLine(QStringLiteral("❌ Erreur restauration : ") + error);
}
