#include "db/TransferLines.h"

#include "core/Paths.h"
#include "db/ConnectionFactory.h"
#include "db/LabelSums.h"
#include "db/ServerConnection.h"
#include "db/ServerLabelSums.h"
#include "db/ServerQueries.h"
#include "db/ShopJournal.h"
#include "model/LabelFolding.h"

#include <QCoreApplication>

#include <sqlite3.h>

TransferLines makeTransferLines(const QString& label, std::int64_t quantity, const LocalDateTime& when,
                                const QString& key, const TransferShop& giving,
                                const TransferShop& receiving) {
    const auto line = [&](std::int64_t stored, ArticleType type, const char* side,
                          const TransferShop& other) {
        LineWrite write;
        write.kind = LineWrite::Insert;
        write.line.libelle = label;
        write.line.quantite = stored;
        write.line.prix = 0.0;
        write.line.date = when;
        write.line.type = type;
        write.clientKey = transferLineKey(key, side, other);
        return write;
    };
    // A sale's quantity is stored negated.
    return {line(-quantity, SaleLine, "sortie", receiving), line(quantity, PurchaseLine, "entree", giving)};
}

// An exact match wins even when it comes after a label of the same identity, so the loop goes on
// after the first such label and only remembers it. With no labels at all, the text is returned
// unchanged.
QString spellingAmong(const QString& label, const std::vector<QString>& labels) {
    const QString identity = labelIdentity(label);
    const QString* same = nullptr;
    for (const QString& known : labels) {
        if (known == label)
            return label;
        if (!same && labelIdentity(known) == identity)
            same = &known;
    }
    return same ? *same : label;
}

namespace {
// The labels of the shop file (or the journal's copy) attached as `schema`, one row each.
std::vector<QString> fileLabels(Connection& connection, const std::string& schema) {
    return textColumn(connection, "SELECT libelle FROM " + schema + "." + LabelSums::kTable);
}

// Puts the file attached as `schema` in the rollback journal mode (the one the program uses):
// only in it does a commit over two files hold both or neither.
void useRollbackJournal(Connection& connection, const std::string& schema) {
    const std::string sql = "PRAGMA " + schema + ".journal_mode = DELETE";
    sqlite3_stmt* statement = connection.prepare(sql);
    const bool answered = sqlite3_step(statement) == SQLITE_ROW;
    const QString mode =
        answered ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))
                 : QString();
    sqlite3_reset(statement);
    if (!answered)
        connection.fail(sql);
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(QCoreApplication::translate("TransferLines",
                                                        "Le fichier %1 reste en mode de journal « %2 » : "
                                                        "un transfert n'y serait pas sûr.")
                                .arg(Paths::shown(connection.path()), mode)
                                .toStdString());
}

// The line written in the file attached as `schema`, in the caller's transaction; in a shop's
// file, noted as a transfer with `other`.
Article writeSide(Connection& connection, const std::string& schema, const TransferFile& file,
                  LineWrite write, const TransferFile& other) {
    write.line.libelle = spellingAmong(write.line.libelle, fileLabels(connection, schema));
    if (file.journal) {
        // The till's copy of a server shop: the line waits there for the server, shown at once.
        write.line = ShopJournal::journalInsert(connection, schema, write);
    } else {
        const BuiltStatement insert = buildInsertStatement(write.line, schema);
        connection.execute(insert.sql, insert.values);
        write.line.id = sqlite3_last_insert_rowid(connection.handle());
    }
    writeTransferMark(connection, TransferMark{*write.line.id, other.shopName, other.shopId}, schema);
    return write.line;
}
} // namespace

TransferLines writeTransferInFiles(const TransferFile& giving, const TransferFile& receiving,
                                   TransferLines lines) {
    // Each file brought to the current schema first, as opening its shop does.
    for (const TransferFile* file : {&giving, &receiving}) {
        // Borrowed for one turn of the loop only, so this function holds neither file when it
        // opens its own connection below.
        const BorrowedConnection borrowed(file->path);
        if (file->journal)
            ShopJournal::ensure(*borrowed);
    }
    // Closed when it goes.
    const ConnectionPtr connection = ConnectionFactory::openApart(giving.path);
    // The path is bound as a value, so a quote in a folder name needs no escaping.
    connection->execute("ATTACH DATABASE ? AS autre", {receiving.path});
    // Each attached file has its own journal mode, and SQLite cannot change it inside a
    // transaction, hence both calls before BEGIN.
    useRollbackJournal(*connection, "main");
    useRollbackJournal(*connection, "autre");
    inTransaction(*connection, "BEGIN IMMEDIATE", [&] {
        lines.sale.line = writeSide(*connection, "main", giving, lines.sale, receiving);
        lines.purchase.line = writeSide(*connection, "autre", receiving, lines.purchase, giving);
    });
    return lines;
}

TransferLines writeTransferOnServer(ServerConnection& connection, const QString& givingShop,
                                    const QString& receivingShop, TransferLines lines) {
    const auto labels = [&](const QString& shop) {
        return connection
            .query(std::string("SELECT libelle FROM ") + ServerLabelSums::kTable + " WHERE boutique = $1",
                   {shop})
            .texts(0);
    };
    inTransaction(connection, [&] {
        // The pairs hold pointers, so the respelling and the written line land in `lines` itself
        // and not in a copy.
        for (auto [shop, write] :
             {std::pair{&givingShop, &lines.sale}, std::pair{&receivingShop, &lines.purchase}}) {
            write->line.libelle = spellingAmong(write->line.libelle, labels(*shop));
            WriteOutcome outcome = writeServerLineInTransaction(connection, *shop, *write, {});
            // When no written line is reported, the line keeps what was sent, with the shop's
            // spelling.
            if (outcome.written)
                write->line = std::move(*outcome.written);
        }
    });
    return lines;
}
