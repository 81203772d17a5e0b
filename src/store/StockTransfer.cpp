#include "store/StockTransfer.h"

#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ShopJournal.h"
#include "db/StockDatabase.h"
#include "store/JournalSender.h"
#include "store/ShopSync.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <stdexcept>

namespace {
QString transferText(const char* source) {
    return QCoreApplication::translate("StockTransfer", source);
}

// Where this till writes a shop's side of a transfer: the shop's file, or its journal.
TransferFile fileOf(const Boutique& shop) {
    // The flag marks the path as a journal, which later exempts it from the check that the giving
    // shop's file exists.
    if (shop.serveur)
        return {ShopJournal::filePath(shop.id), true, shop.id, shop.nom};
    return {StockDatabase::shopFilePath(shop.id), false, shop.id, shop.nom};
}
} // namespace

QCoro::Task<TransferOutcome> transferStock(Boutique giving, Boutique receiving, QString label,
                                           std::int64_t quantity, LocalDateTime when, QString key,
                                           std::function<void(const QString& shopId)> whenSent) {
    if (giving.id == receiving.id)
        throw std::invalid_argument(
            transferText(
                QT_TRANSLATE_NOOP("StockTransfer", "Choisissez une autre boutique que celle qui donne."))
                .toStdString());
    if (quantity <= 0)
        throw std::invalid_argument(
            transferText(QT_TRANSLATE_NOOP("StockTransfer", "La quantité à transférer doit être positive."))
                .toStdString());
    label = label.trimmed();
    if (label.isEmpty())
        throw std::invalid_argument(
            transferText(QT_TRANSLATE_NOOP("StockTransfer", "Choisissez l'article à transférer."))
                .toStdString());
    TransferLines lines =
        makeTransferLines(label, quantity, when, key, {giving.id, giving.nom}, {receiving.id, receiving.nom});
    TransferOutcome outcome;
    if (giving.serveur && receiving.serveur && *giving.serveur == *receiving.serveur) {
        // Sent again after a broken link, the lines' save keys store them once.
        auto writing = ServerWorker::instance().run(
            [server = *giving.serveur, from = giving.id, to = receiving.id, lines = std::move(lines)] {
                return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                    return writeTransferOnServer(*connection, from, to, lines);
                });
            });
        outcome.lines = co_await std::move(writing);
        co_return outcome;
    }
    const TransferFile from = fileOf(giving), to = fileOf(receiving);
    if (!from.journal && !QFileInfo::exists(from.path))
        throw std::runtime_error(
            transferText(QT_TRANSLATE_NOOP("StockTransfer", "La boutique « %1 » n'a pas de fichier : "
                                                            "elle n'a rien à transférer."))
                .arg(giving.nom)
                .toStdString());
    auto writing = DatabaseWorker::instance().run(
        [from, to, lines = std::move(lines)] { return writeTransferInFiles(from, to, lines); });
    outcome.lines = co_await std::move(writing);
    for (const Boutique* shop : {&giving, &receiving})
        if (shop->serveur) {
            outcome.waiting.push_back(*shop);
            if (const auto open = ShopSync::openFor(shop->id))
                open->writtenElsewhere();
            else
                JournalSender::sendInBackground(shop->id, *shop->serveur, [whenSent, id = shop->id] {
                    if (whenSent)
                        whenSent(id);
                });
        }
    co_return outcome;
}
