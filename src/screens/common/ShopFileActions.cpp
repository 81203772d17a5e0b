/*
 * Runs the three long jobs on a shop's data, manual backup, daily copy and restore, as coroutines
 * that await the storage work and then report. Each catches whatever is thrown inside its try,
 * keeps the text, and ends in a failure part after the catch, which a success never reaches
 * because it returns first. Widgets are held through QPointer since they may close while a job is
 * awaited. A restore goes in a fixed order: choose a source, check it, count lines, ask, and only
 * then replace, so that giving up at any question leaves the shop untouched.
 */
#include "screens/common/ShopFileActions.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/RunDetached.h"
#include "db/AutomaticBackup.h"
#include "db/DatabaseWorker.h"
#include "db/ShopFileBackup.h"
#include "db/StockDatabase.h"
#include "model/LocalDateTime.h"
#include "model/NumberStyle.h"
#include "store/ShopMoves.h"
#include "ui/Pickers.h"
#include "ui/TransientMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QWidget>

QCoro::Task<> backupShopDatabase(QWidget* screen, Boutique shop) {
    // The message goes to the window, which outlives the screen.
    QPointer<QWidget> window = screen ? screen->window() : nullptr;
    // Left empty on success; the two reports after the catch are reached only with a failure text.
    QString error;
    try {
        const LocalDateTime now = Clock::current().now();
        // A server shop is read from its server into a file of the same format.
        const bool onServer = shop.isOnServer();
        // One branch runs, so the shop is moved once. It must not be read after this line.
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
    // Follows the screen rather than its window: once the screen is closed, nothing of this shop's
    // copy is shown, only logged.
    QPointer<QWidget> shown(screen);
    QString error;
    try {
        // The same moment serves the clock check and the copy, so both speak of one day even when
        // midnight passes between them.
        const LocalDateTime now = Clock::current().now();
        // A clock set back (a flat battery, a wrong time zone) is said once in a run: the copies
        // are still kept by the time they were made, but the dates the program writes are wrong.
        bool& clockSaid = AppState::instance().clockSetBackSaid;
        // Stays empty when the warning was already given in this run, as the folder is then not
        // read at all.
        std::optional<QDate> later;
        if (!clockSaid) {
            // The folder is read on the database worker, never on the window's thread.
            auto reading = DatabaseWorker::instance().run(
                [shopId, today = now.date()] { return copyDayAfter(shopId, today); });
            later = co_await std::move(reading);
        }
        // The flag is looked at again because another shop's opening may have given the warning
        // during the await. It is set only if the screen is still there: otherwise nobody would
        // have seen the message, and the next opening must still be able to give it.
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
        // The id is given away here; the clock check above worked on its own copy of it.
        auto backingUp = backUpShopIfDue(std::move(shopId), now);
        // An empty result means no copy was made and leaves no trace. A copy that was made goes to
        // the log only, so opening a shop is not interrupted by a success message.
        if (const std::optional<QString> path = co_await std::move(backingUp))
            logLine(QStringLiteral("Sauvegarde automatique ✅ : ") + Paths::shown(*path));
        co_return;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // Logged first and without condition, so a failure leaves a trace even when the screen has
    // closed.
    logLine(QStringLiteral("❌ Sauvegarde automatique impossible : ") + error);
    if (shown)
        TransientMessage::show(
            shown->window(),
            QCoreApplication::translate("ShopFileActions", "❌ Sauvegarde automatique impossible : ") + error,
            TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
}

namespace {
// "1 204 lignes", "1 ligne", "aucune ligne".
QString lineCountText(std::int64_t lines) {
    // Zero has a phrase of its own, without a figure.
    if (lines == 0)
        return QCoreApplication::translate("ShopFileActions", "aucune ligne");
    // The figure is grouped by the default locale while the word follows the window's number
    // style: in French, 1 gives " ligne" and 2 gives " lignes". The space belongs to the
    // translated word.
    return QLocale().toString(static_cast<qlonglong>(lines)) +
           (takesPlural(lines) ? QCoreApplication::translate("ShopFileActions", " lignes")
                               : QCoreApplication::translate("ShopFileActions", " ligne"));
}

// "Copie du 16/12/2026 à 09:12 — 1 204 lignes".
QString automaticCopyText(const AutomaticCopy& copy) {
    // A copy without a line count is still listed, marked as unreadable, rather than hidden. If it
    // is chosen, it goes through the same source check as any other file.
    const QString lines =
        copy.lines ? lineCountText(*copy.lines) : QCoreApplication::translate("ShopFileActions", "illisible");
    // The three values are put in by a single arg call, so a "%" inside one of them is not taken
    // for another placeholder.
    return QCoreApplication::translate("ShopFileActions", "Copie du %1 à %2 — %3")
        .arg(LocalDateTime::dayText(copy.made.date()), copy.made.toString(QStringLiteral("HH:mm")), lines);
}

// The file a restore reads, and how the question before it names it.
struct RestoreSource {
    QString path;
    QString named; // "la copie du 16/12/2026 à 09:12", "« Centre_2026-12-16.db »"
};

// The file a restore reads: one of the shop's own daily copies, newest first, or another file
// picked in the downloads folder (where "Sauvegarder" puts its copies).
QCoro::Task<std::optional<RestoreSource>> chooseRestoreSource(QPointer<QWidget> window, Boutique shop) {
    // Nothing is returned when the user closes either the list or the file picker; the caller then
    // ends without a message.
    auto listing = listAutomaticBackups(shop.id);
    const std::vector<AutomaticCopy> copies = co_await std::move(listing);
    // A shop with no daily copy skips the list and goes straight to the file picker.
    if (!copies.empty()) {
        QStringList choices;
        for (const AutomaticCopy& copy : copies)
            choices << automaticCopyText(copy);
        // Added last, so its index equals the number of copies: with three copies, 0 to 2 are
        // copies and 3 is another file.
        choices << QCoreApplication::translate("ShopFileActions", "Autre fichier…");
        const std::optional<int> chosen = Confirmation::current().chooseFromList(
            window, QCoreApplication::translate("ShopFileActions", "Restaurer"),
            QCoreApplication::translate(
                "ShopFileActions",
                "Restaurer « %1 » depuis une copie de chaque jour, ou depuis un autre fichier :")
                .arg(shop.nom),
            choices, QCoreApplication::translate("ShopFileActions", "Choisir"));
        // Closing the list gives up the whole restore; it does not lead on to the file picker.
        if (!chosen)
            co_return std::nullopt;
        // The choices were added in the order of the copies, so the index serves for both. The one
        // index past them falls through to the picker below.
        if (*chosen < static_cast<int>(copies.size())) {
            const AutomaticCopy& copy = copies[static_cast<std::size_t>(*chosen)];
            co_return RestoreSource{copy.path,
                                    QCoreApplication::translate("ShopFileActions", "la copie du %1 à %2")
                                        .arg(LocalDateTime::dayText(copy.made.date()),
                                             copy.made.toString(QStringLiteral("HH:mm")))};
        }
    }
    const std::optional<QString> picked = FilePicker::current().pickFile(
        window, {QStringLiteral("db"), QStringLiteral("sqlite")}, Paths::downloadsDirectory());
    if (!picked)
        co_return std::nullopt;
    // The question names the file without its folder; the full path is kept for reading it.
    co_return RestoreSource{*picked,
                            QStringLiteral("« ") + QFileInfo(*picked).fileName() + QStringLiteral(" »")};
}

} // namespace

QCoro::Task<> restoreShopDatabase(QWidget* screen, Boutique shop) {
    QPointer<QWidget> window = screen ? screen->window() : nullptr;
    QString error;
    try {
        // The shop is passed as a copy, since its id, name and place are all needed again after
        // the choice.
        auto choosing = chooseRestoreSource(window, shop);
        const std::optional<RestoreSource> chosen = co_await std::move(choosing);
        if (!chosen)
            co_return;
        // Points into the choice, which lives in this coroutine until the try block ends, so it
        // stays valid across the awaits below.
        const QString* source = &chosen->path;
        // A file the shop could not open is refused before anything is asked or touched.
        auto checking = checkRestoreSource(*source);
        // A refused file throws here and goes to the failure message, before the user is asked to
        // confirm anything.
        co_await std::move(checking);
        // The question says what goes and what comes.
        auto counting =
            countRestoreLines(*source, shop.isOnServer() ? QString() : StockDatabase::shopFilePath(shop.id));
        // Only a shop kept on this computer has a file of its own whose lines can be counted.
        // Where the shop's count is absent, the question gives the source's count alone.
        const RestoreLineCounts counts = co_await std::move(counting);
        // Copied because the shop is moved into the restore before the success message names it.
        const QString nom = shop.nom;
        // All values go into one arg call, so a shop named "50 %2" is shown as it is and does not
        // swallow the next value.
        const QString question =
            counts.shopLines
                ? QCoreApplication::translate("ShopFileActions",
                                              "Remplacer les lignes de « %1 » (%2) par celles de %3 (%4) ?")
                      .arg(nom, lineCountText(*counts.shopLines), chosen->named,
                           lineCountText(counts.sourceLines))
                : QCoreApplication::translate("ShopFileActions",
                                              "Remplacer les lignes de « %1 » par celles de %2 (%3) ?")
                      .arg(nom, chosen->named, lineCountText(counts.sourceLines));
        if (!Confirmation::current().confirm(
                window, QCoreApplication::translate("ShopFileActions", "Restaurer"), question,
                QCoreApplication::translate("ShopFileActions", "Remplacer")))
            co_return;
        // Read after the answer, so the restore gets the moment it was agreed to, however long the
        // question stayed open.
        const LocalDateTime now = Clock::current().now();
        if (shop.isOnServer()) {
            // The server's lines are replaced; the ones it had are kept in a file here first.
            auto restoring = restoreServerShop(std::move(shop), *source, now);
            // The lines the server had are in this file; its path is told to the user as the way
            // back.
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
        // The restore may have set no old file aside. The message then speaks of the restored base
        // alone and promises no kept copy.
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
        // Failures from choosing, checking, counting and replacing all arrive here and share one
        // message.
        error = errorText(std::current_exception());
    }
    TransientMessage::show(
        window, QCoreApplication::translate("ShopFileActions", "❌ Erreur lors de la restauration : ") + error,
        TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
    logLine(QStringLiteral("❌ Erreur restauration : ") + error);
}
