#include "db/ServerQueries.h"

#include "db/LabelPool.h"
#include "db/ListDescription.h"
#include "db/ReadInterruption.h"
#include "db/ServerChanges.h"
#include "db/ServerDirectory.h"
#include "db/ServerHistory.h"
#include "db/ServerLabelSums.h"
#include "db/ServerRights.h"
#include "db/ServerSchema.h"
#include "db/TransferKey.h"
#include "model/Json.h"
#include "model/LabelFolding.h"

#include <QCoreApplication>
#include <QHash>

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace {
// A line's columns, as a plain list reads them.
constexpr const char* kLineColumns = "id, libelle, quantite, prix, date, type, quantite_minimale";
} // namespace

void prepareServerDatabase(ServerConnection& connection) {
    inTransaction(connection, [&] {
        // One program at a time sets the tables up, without the server's notices of what it skips.
        connection.execute("SELECT pg_advisory_xact_lock(hashtext('boutiquier_schema'))");
        connection.execute("SET LOCAL client_min_messages = warning");
        const bool hasVersionTable =
            connection.query("SELECT to_regclass('boutiquier_schema') IS NOT NULL AS present").text(0, 0) ==
            "t";
        int version = 0;
        if (hasVersionTable) {
            ServerResult stored = connection.query("SELECT max(version) FROM boutiquier_schema");
            if (!stored.isNull(0, 0))
                version = static_cast<int>(stored.integer(0, 0));
        }
        const ServerRights::AccountRights rights = ServerRights::rightsOf(connection);
        connection.ownerRights = rights.owner;
        connection.ownersAccount = rights.ownersAccount;
        // A till's account on a prepared database: the tables are the owner's to change.
        const bool tillsOnly = !rights.owner && rights.prepared;
        if (tillsOnly && version < ServerSchema::kVersion)
            throw ServerError(
                QCoreApplication::translate("ServerQueries",
                                            "la base du serveur est d’une version plus ancienne que ce "
                                            "programme : son administrateur doit la mettre à jour avec "
                                            "« boutiquier --preparer-serveur »")
                    .toStdString(),
                "42501");
        if (version > ServerSchema::kVersion)
            throw ServerError(
                QCoreApplication::translate("ServerQueries",
                                            "la base du serveur a été faite par une version plus récente de "
                                            "Boutiquier (version %1) : mettez Boutiquier à jour")
                    .arg(QString::fromStdString(std::to_string(version)))
                    .toStdString());
        if (version < 1)
            for (const char* statement : ServerSchema::kCreateVersion1)
                connection.execute(statement);
        if (version < 2)
            for (const char* statement : ServerSchema::kCreateVersion2)
                connection.execute(statement);
        if (version < ServerSchema::kVersion) {
            connection.execute("DELETE FROM boutiquier_schema");
            connection.execute("INSERT INTO boutiquier_schema (version) VALUES ($1)",
                               {std::int64_t{ServerSchema::kVersion}});
        }
        if (tillsOnly)
            return; // what needs the owner's rights is the administrator's
        ServerLabelSums::ensure(connection);
        ServerChanges::ensure(connection);
        connection.deletionsKeepKeys = true;
        ServerHistory::ensure(connection);
        const bool directoryMade = ServerDirectory::ensure(connection);
        if (rights.prepared && directoryMade)
            ServerRights::giveToOwner(connection); // the tills' rights on the tables just made
        else if (rights.prepared)
            ServerRights::keepFunctionsWithOwner(connection);
    });
}

void prepareServerForTills(ServerConnection& connection) {
    prepareServerDatabase(connection);
    ServerRights::prepare(connection);
}

SqlValue serverLabelIdentity(const Article& line) {
    return line.type == EntryLine ? SqlValue(labelIdentity(line.libelle)) : SqlValue(std::monostate{});
}

BuiltStatement buildServerFetchStatement(const FetchParams& params) {
    const ListDescription list = ListDescription::of(params);
    BuiltStatement built;
    built.fewRows = list.fewRows;
    built.values.emplace_back(params.shopId);
    std::string conditions;
    std::string typeCondition; // the kind, on the line a label's row is taken from
    for (const ListDescription::Filter& filter : list.filters) {
        built.values.push_back(filter.value);
        const std::string placeholder = "$" + std::to_string(built.values.size());
        conditions += std::string(" AND ") + filter.column + " = " + placeholder;
        if (std::string_view(filter.column) == "type")
            typeCondition = " AND l.type = " + placeholder;
    }
    std::string& sql = built.sql;
    if (!list.perLabel) {
        sql = std::string("SELECT ") + kLineColumns +
              " FROM boutiquier_lignes "
              "WHERE boutique = $1" +
              conditions + " ORDER BY id DESC";
        return built;
    }
    // A whole list, from the sums the server keeps; a label or a kind alone, from its lines.
    if (list.filters.empty()) {
        sql = ServerLabelSums::perLabelStatement(list.criticalOnly);
        return built;
    }
    // A label's row: its sum, its largest minimum, and the price, date and kind of its first line
    // (lowest id) that carries that minimum, with that line's id to order by — the row a shop's
    // file gives for the label.
    sql = "SELECT g.libelle, " + ServerLabelSums::sumInRange("g.somme") +
          " AS quantite, r.prix, g.quantite_minimale, r.date, r.type, r.id AS id_ordre FROM ("
          "SELECT libelle, SUM(quantite) AS somme, MAX(quantite_minimale) AS quantite_minimale "
          "FROM boutiquier_lignes WHERE boutique = $1" +
          conditions +
          " GROUP BY libelle) g CROSS JOIN LATERAL (SELECT l.id, l.prix, l.date, l.type FROM "
          "boutiquier_lignes l "
          "WHERE l.boutique = $1 AND l.libelle = g.libelle" +
          typeCondition +
          " AND l.quantite_minimale IS NOT DISTINCT FROM g.quantite_minimale ORDER BY l.id LIMIT 1) r";
    if (list.criticalOnly)
        sql += " WHERE g.somme <= g.quantite_minimale";
    sql += " ORDER BY r.id DESC";
    return built;
}

namespace {
// Where a result holds the columns of a line or a label's row (-1: not among them).
struct RowColumns {
    explicit RowColumns(const ServerResult& result)
        : id(result.column("id")), label(result.column("libelle")), quantity(result.column("quantite")),
          price(result.column("prix")), date(result.column("date")), type(result.column("type")),
          minimum(result.column("quantite_minimale")), order(result.column("id_ordre")),
          transfer(result.column("transfert")) {}
    int id, label, quantity, price, date, type, minimum, order, transfer;
};

// Adds row `row` of a result to `fetched`.
void appendRow(const ServerResult& result, int row, const RowColumns& columns, FetchedLines& fetched,
               LabelPool& labels) {
    Article line;
    if (columns.id >= 0)
        line.id = result.integer(row, columns.id);
    line.libelle = labels.get(result.text(row, columns.label));
    line.quantite = result.integer(row, columns.quantity);
    line.prix = result.real(row, columns.price);
    const std::string_view dateText = result.text(row, columns.date);
    const auto date = LocalDateTime::parseIso(dateText);
    if (!date) {
        if (fetched.unreadable++ == 0)
            fetched.firstProblem = "invalid date format: \"" + std::string(dateText) + "\"";
        return;
    }
    line.date = *date;
    line.type = result.isNull(row, columns.type) ? 0 : result.integer(row, columns.type);
    line.quantite_minimale = result.isNull(row, columns.minimum) ? 0 : result.integer(row, columns.minimum);
    if (columns.transfer >= 0 && !result.isNull(row, columns.transfer))
        if (std::optional<TransferMark> mark =
                transferMarkOfKey(*line.id, result.text(row, columns.transfer)))
            fetched.transfers.push_back(std::move(*mark));
    fetched.lines.push_back(std::move(line));
    if (columns.order >= 0)
        fetched.orderIds.push_back(result.integer(row, columns.order));
}

// Adds a result's rows to `fetched`.
void appendRows(const ServerResult& result, FetchedLines& fetched, LabelPool& labels) {
    const RowColumns columns(result);
    fetched.lines.reserve(fetched.lines.size() + static_cast<size_t>(result.rows()));
    if (columns.order >= 0)
        fetched.orderIds.reserve(fetched.orderIds.size() + static_cast<size_t>(result.rows()));
    for (int row = 0; row < result.rows(); ++row)
        appendRow(result, row, columns, fetched, labels);
}

// A list's read through a cursor, in one snapshot, that its interruption cancels on the server.
FetchedLines readListLines(ServerConnection& connection, const BuiltStatement& statement,
                           const ReadOptions& options) {
    // A cancel request connects to the server: it is sent from a thread of its own (interrupt() is
    // called from the window's), and waited for before the connection takes another statement.
    std::shared_ptr<pg_cancel> cancel(PQgetCancel(connection.handle()), PQfreeCancel);
    auto cancelSent = std::make_shared<std::future<void>>();
    FetchedLines fetched;
    LabelPool labels;
    std::exception_ptr failure;
    {
        const ReadInterruption::Running running(options.interruption, [cancel, cancelSent] {
            try {
                // A thread of its own, left to end by itself: on a link gone quiet the request
                // never gets through, and nothing may wait on it past the read limit.
                auto sent = std::make_shared<std::promise<void>>();
                *cancelSent = sent->get_future();
                std::thread([cancel, sent] {
                    char error[256];
                    if (cancel)
                        PQcancel(cancel.get(), error, sizeof error);
                    sent->set_value();
                }).detach();
            } catch (const std::system_error&) {
                // No thread to send it: the read ends on its own, and its answer is dropped.
            }
        });
        try {
            connection.execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            // The same plan as the whole query's, not one that favours the first rows.
            connection.execute("SET LOCAL cursor_tuple_fraction = 1");
            connection.execute("DECLARE boutiquier_lecture NO SCROLL CURSOR FOR " + statement.sql,
                               statement.values);
            if (options.firstRows && options.firstRowCount > 0) {
                appendRows(connection.query("FETCH " + std::to_string(options.firstRowCount) +
                                            " FROM boutiquier_lecture"),
                           fetched, labels);
                options.firstRows(fetched);
            }
            appendRows(connection.query("FETCH ALL FROM boutiquier_lecture"), fetched, labels);
            connection.execute("COMMIT");
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A cancel still on its way could stop the connection's next statement: such a connection is
    // not used again.
    if (cancelSent->valid() &&
        (connection.wentSilent() || cancelSent->wait_for(std::chrono::milliseconds(
                                        ServerConnection::readLimitMs())) != std::future_status::ready))
        connection.abandon();
    if (!failure)
        return fetched;
    if (connection.isUsable() && PQtransactionStatus(connection.handle()) != PQTRANS_IDLE) {
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
        }
    }
    if (options.interruption && options.interruption->isInterrupted())
        throw ReadInterrupted();
    std::rethrow_exception(failure);
}
} // namespace

FetchedLines readServerLines(ServerConnection& connection, const BuiltStatement& statement,
                             const ReadOptions& options) {
    if (options.interruption || options.firstRows)
        return readListLines(connection, statement, options);
    FetchedLines fetched;
    LabelPool labels;
    appendRows(connection.query(statement.sql, statement.values), fetched, labels);
    return fetched;
}

std::vector<FetchedLines> readServerShopsList(ServerConnection& connection, const FetchParams& params,
                                              const std::vector<QString>& shopIds) {
    const ListDescription list = ListDescription::of(params);
    if (!list.perLabel || !list.filters.empty())
        throw std::logic_error("readServerShopsList: a whole per-label list only");
    std::vector<FetchedLines> read(shopIds.size());
    if (shopIds.empty())
        return read;
    // Each shop once in the statement; a shop named twice gets its rows twice.
    QHash<QString, std::size_t> positions;
    std::vector<QString> asked;
    for (std::size_t shop = 0; shop < shopIds.size(); ++shop)
        if (!positions.contains(shopIds[shop])) {
            positions.insert(shopIds[shop], shop);
            asked.push_back(shopIds[shop]);
        }
    const ServerResult result =
        connection.query(ServerLabelSums::perLabelStatement(list.criticalOnly, ServerLabelSums::Shops::Many),
                         {serverTextArray(asked)});
    const RowColumns columns(result);
    const int shopColumn = result.column("boutique");
    LabelPool labels; // a label the shops share is one text
    FetchedLines* into = nullptr;
    std::string_view intoShop;
    for (int row = 0; row < result.rows(); ++row) {
        // The rows come shop by shop.
        const std::string_view shop = result.text(row, shopColumn);
        if (!into || shop != intoShop) {
            const auto found =
                positions.constFind(QString::fromUtf8(shop.data(), static_cast<qsizetype>(shop.size())));
            if (found == positions.constEnd())
                continue; // not asked for: never given by the statement
            into = &read[*found];
            intoShop = shop;
        }
        appendRow(result, row, columns, *into, labels);
    }
    for (std::size_t shop = 0; shop < shopIds.size(); ++shop)
        if (const std::size_t first = positions.value(shopIds[shop]); first != shop)
            read[shop] = read[first];
    return read;
}

FetchedLines readServerLinesAfter(ServerConnection& connection, const QString& shopId, std::int64_t afterId,
                                  std::int64_t count) {
    BuiltStatement built;
    built.sql = std::string("SELECT ") + kLineColumns + ", " + kServerTransferKeyColumn +
                " FROM boutiquier_lignes WHERE boutique = $1 AND id > $2 ORDER BY id LIMIT $3";
    built.values = {shopId, afterId, count};
    return readServerLines(connection, built);
}

ServerChanges::Changes readServerChangesSince(ServerConnection& connection, const QString& shopId,
                                              std::int64_t point) {
    return inTransaction(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&] {
        ServerChanges::Changes changes = ServerChanges::readDeletionsSince(connection, shopId, point);
        if (changes.everything)
            return changes;
        BuiltStatement built;
        built.sql = std::string("SELECT ") + kLineColumns + ", " + kServerTransferKeyColumn +
                    " FROM boutiquier_lignes WHERE boutique = $1 AND ecriture >= $2 ORDER BY id";
        built.values = {shopId, point};
        FetchedLines fetched = readServerLines(connection, built);
        changes.lines = std::move(fetched.lines);
        changes.transfers = std::move(fetched.transfers);
        return changes;
    });
}

FetchedLines readServerLinesWithIds(ServerConnection& connection, const QString& shopId,
                                    const std::vector<std::int64_t>& ids) {
    QString array;
    for (const std::int64_t id : ids)
        array += (array.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(id);
    BuiltStatement built;
    built.sql = std::string("SELECT ") + kLineColumns + ", " + kServerTransferKeyColumn +
                " FROM boutiquier_lignes WHERE boutique = $1 AND id = ANY($2::bigint[]) ORDER BY id";
    built.values = {shopId, QStringLiteral("{") + array + QStringLiteral("}")};
    return readServerLines(connection, built);
}

namespace {
// As in a shop's file; two tills saving the same label at once take turns on the shop's lock, so
// the second sees the first's line. The lines of the same identity are found through their
// identity column; lines another client wrote or renamed have none (see ServerSchema) and are
// folded here, then given theirs.
void checkServerInventoryLabel(ServerConnection& connection, const QString& shopId, const LineWrite& write) {
    if (write.line.type != EntryLine)
        return;
    connection.execute("SELECT pg_advisory_xact_lock(hashtext('boutiquier_inventaire'), hashtext($1))",
                       {shopId});
    const QString identity = labelIdentity(write.line.libelle);
    const ServerResult rows =
        connection.query("SELECT id, libelle, identite IS NULL FROM boutiquier_lignes WHERE boutique = $1 "
                         "AND type = 0 AND (identite = $2 OR identite IS NULL)",
                         {shopId, identity});
    std::vector<std::pair<std::int64_t, QString>> inventory;
    inventory.reserve(static_cast<std::size_t>(rows.rows()));
    QString ids, identities;
    QHash<QString, QString> folded;
    for (int row = 0; row < rows.rows(); ++row) {
        const std::string_view label = rows.text(row, 1);
        inventory.emplace_back(rows.integer(row, 0),
                               QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        if (rows.text(row, 2) == "t") {
            auto known = folded.constFind(inventory.back().second);
            if (known == folded.constEnd())
                known = folded.insert(inventory.back().second, labelIdentity(inventory.back().second));
            ids +=
                (ids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(inventory.back().first);
            identities +=
                (identities.isEmpty() ? QString() : QStringLiteral(",")) + serverArrayElement(*known);
        }
    }
    checkInventoryLabel(write, inventory);
    if (!ids.isEmpty())
        connection.execute("UPDATE boutiquier_lignes l SET identite = v.identite FROM "
                           "unnest($2::bigint[], $3::text[]) AS v(id, identite) "
                           "WHERE l.boutique = $1 AND l.id = v.id",
                           {shopId, QStringLiteral("{") + ids + QStringLiteral("}"),
                            QStringLiteral("{") + identities + QStringLiteral("}")});
}
} // namespace

LineChangedError::LineChangedError(std::optional<Article> held)
    : std::runtime_error(
          QCoreApplication::translate("ServerQueries", held ? kChanged : kDeleted).toStdString()),
      m_held(std::move(held)) {}

namespace {
// The primary key of the lines (the shop and the id), as PostgreSQL names it.
constexpr const char* kLinesPrimaryKey = "boutiquier_lignes_pkey";
// How many ids an insert takes at most while other clients take each first.
constexpr int kIdAttempts = 50;

// The line `id` of the shop as the server holds it, locked until the transaction ends.
std::optional<Article> lockedLine(ServerConnection& connection, const QString& shopId, std::int64_t id) {
    FetchedLines held;
    LabelPool labels;
    appendRows(connection.query(std::string("SELECT ") + kLineColumns +
                                    " FROM boutiquier_lignes WHERE boutique = $1 AND id = $2 FOR UPDATE",
                                {shopId, id}),
               held, labels);
    if (held.lines.empty())
        return std::nullopt;
    return held.lines.front();
}
} // namespace

WriteOutcome writeServerLine(ServerConnection& connection, const QString& shopId, const LineWrite& write,
                             const std::vector<FetchParams>& lists, const std::optional<Article>& expected) {
    return inTransaction(
        connection, [&] { return writeServerLineInTransaction(connection, shopId, write, lists, expected); });
}

WriteOutcome writeServerLineInTransaction(ServerConnection& connection, const QString& shopId,
                                          const LineWrite& write, const std::vector<FetchParams>& lists,
                                          const std::optional<Article>& expected) {
    connection.nameTill(); // the server's history names the till that writes
    WriteOutcome outcome;
    bool takenBefore = false; // sent before, its answer lost: nothing more is written
    if (expected && write.kind != LineWrite::Insert && write.line.id) {
        const std::optional<Article> held = lockedLine(connection, shopId, *write.line.id);
        takenBefore = write.kind == LineWrite::Delete ? !held : held && *held == write.line;
        if (!takenBefore && (!held || !(*held == *expected)))
            throw LineChangedError(held);
    }
    auto readBack = [&](FetchParams params) {
        params.shopId = shopId;
        return readServerLines(connection, buildServerFetchStatement(params));
    };
    // The labels whose sums change: the former one, and the new one below.
    std::vector<QString> labels = formerLabels(write, readBack);
    std::int64_t id = write.line.id.value_or(0);
    const Article& line = write.line;
    // $9 the line's identity (inventory lines), $10 its save key.
    auto values = [&](std::int64_t lineId) {
        return std::vector<SqlValue>{shopId,
                                     lineId,
                                     line.libelle,
                                     line.quantite,
                                     line.prix,
                                     line.date.toIsoText(),
                                     line.type,
                                     line.quantite_minimale,
                                     serverLabelIdentity(line),
                                     write.clientKey ? SqlValue(*write.clientKey)
                                                     : SqlValue(std::monostate{})};
    };
    if (!takenBefore) {
        switch (write.kind) {
        case LineWrite::Insert: {
            std::optional<std::int64_t> stored;
            bool deleted = false;
            if (write.clientKey) {
                if (!connection.deletionsKeepKeys)
                    connection.deletionsKeepKeys =
                        connection.query("SELECT to_regclass('boutiquier_retraits_cle') IS NOT NULL")
                            .text(0, 0) == "t";
                // The line its key made, or, deleted since, the id it had (the deletions keep their
                // keys): each found by index, the line held first.
                ServerResult known = connection.query(
                    *connection.deletionsKeepKeys
                        ? "SELECT id, deleted FROM (SELECT id, false AS deleted FROM boutiquier_lignes WHERE "
                          "boutique = $1 AND cle = $2 UNION ALL SELECT id, true FROM boutiquier_retraits "
                          "WHERE "
                          "boutique = $1 AND cle = $2 AND id IS NOT NULL) k ORDER BY deleted LIMIT 1"
                        : "SELECT id, false FROM boutiquier_lignes WHERE boutique = $1 AND cle = $2",
                    {shopId, *write.clientKey});
                if (known.rows() > 0) {
                    stored = known.integer(0, 0);
                    deleted = known.text(0, 1) == "t";
                }
            }
            if (stored && deleted) {
                // Taken before and deleted since: the deletion stays, nothing is written.
                id = *stored;
                outcome.deletedSince = id;
                break;
            }
            if (stored) {
                id = *stored; // sent before, its answer lost: nothing more is written
                outcome.changedRows = 1;
                break;
            }
            checkServerInventoryLabel(connection, shopId, write);
            const std::string insert =
                "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type, "
                "quantite_minimale, identite, cle) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";
            if (line.id) {
                connection.execute("INSERT INTO boutiquier_compteurs (boutique, dernier_id) VALUES ($1, $2) "
                                   "ON CONFLICT (boutique) DO UPDATE SET dernier_id = "
                                   "GREATEST(boutiquier_compteurs.dernier_id, EXCLUDED.dernier_id)",
                                   {shopId, *line.id});
                outcome.changedRows = connection.execute(insert, values(id));
                break;
            }
            // Another client (psql, a script) may insert lines with ids of its own, even while this
            // insert runs: its line, not yet committed when the id below was taken, takes that id
            // first. The primary key then refuses this one, and it takes the next id.
            for (int attempt = 1;; ++attempt) {
                connection.execute("SAVEPOINT boutiquier_nouvel_id");
                try {
                    // Past the last id given and past every id in use.
                    id = connection
                             .query("INSERT INTO boutiquier_compteurs (boutique, dernier_id) VALUES ($1, "
                                    "(SELECT coalesce(max(id), 0) FROM boutiquier_lignes WHERE boutique = "
                                    "$1) + 1) "
                                    "ON CONFLICT (boutique) DO UPDATE SET dernier_id = "
                                    "GREATEST(boutiquier_compteurs.dernier_id + 1, EXCLUDED.dernier_id) "
                                    "RETURNING dernier_id",
                                    {shopId})
                             .integer(0, 0);
                    outcome.changedRows = connection.execute(insert, values(id));
                    connection.execute("RELEASE SAVEPOINT boutiquier_nouvel_id");
                    break;
                } catch (const ServerError& refused) {
                    if (refused.sqlState() != "23505" || refused.constraint() != kLinesPrimaryKey ||
                        attempt == kIdAttempts || !connection.isUsable())
                        throw;
                    connection.execute("ROLLBACK TO SAVEPOINT boutiquier_nouvel_id");
                }
            }
            break;
        }
        case LineWrite::Update: {
            checkServerInventoryLabel(connection, shopId, write);
            std::vector<SqlValue> changed = values(id);
            changed.pop_back(); // the key stays the one of the save that made the line
            outcome.changedRows = connection.execute(
                "UPDATE boutiquier_lignes SET libelle = $3, quantite = $4, prix = $5, date = $6, type = "
                "$7, "
                "quantite_minimale = $8, identite = $9 WHERE boutique = $1 AND id = $2",
                changed);
            break;
        }
        case LineWrite::Delete:
            outcome.changedRows = connection.execute(
                "DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id = $2", {shopId, id});
            break;
        }
    }
    readBackWrite(outcome, write, id, labels, lists, readBack);
    // Other tills hear of it once committed, from the server's own announcement.
    return outcome;
}

std::optional<Article> serverInventoryLine(ServerConnection& connection, const QString& shopId,
                                           const QString& label) {
    // Lines another client wrote have no identity: their labels are folded here.
    FetchedLines held;
    LabelPool labels;
    appendRows(
        connection.query(std::string("SELECT ") + kLineColumns +
                             " FROM boutiquier_lignes WHERE boutique = $1 AND type = 0 AND (identite = $2 "
                             "OR identite IS NULL) ORDER BY id",
                         {shopId, labelIdentity(label)}),
        held, labels);
    const QString identity = labelIdentity(label);
    for (Article& line : held.lines)
        if (labelIdentity(line.libelle) == identity)
            return std::move(line);
    return std::nullopt;
}

std::optional<StoreChange> changeFromPayload(const QString& payload) {
    try {
        const Json object = jsonFromText(payload);
        if (object.contains("tout") && object.at("tout").get<bool>()) {
            StoreChange whole;
            whole.everything = true;
            if (object.contains("boutique"))
                whole.shopId = jsonText(object, "boutique");
            return whole;
        }
        StoreChange change{jsonText(object, "boutique"), object.at("id").get<std::int64_t>(), {}};
        for (const Json& label : object.at("libelles"))
            change.labels.push_back(toQString(label.get<std::string>()));
        return change;
    } catch (const std::exception&) {
        return std::nullopt; // not one of ours
    }
}

std::vector<ListChange> readServerChange(ServerConnection& connection, const StoreChange& change,
                                         const std::vector<FetchParams>& lists) {
    return inTransaction(connection, [&] {
        return listChanges(lists, change.id, change.labels, [&](FetchParams params) {
            params.shopId = change.shopId;
            return readServerLines(connection, buildServerFetchStatement(params));
        });
    });
}
