#include "db/ServerDirectory.h"

#include "db/ServerConnection.h"

#include <QCoreApplication>

#include <array>
#include <string>

namespace {
// Refuses the lines a statement writes into a shop removed from the server. Only removed shops are
// looked at (few, usually none), each against the statement's lines: a write into a live shop costs
// one look at an index.
constexpr const char* kRefuseRemovedBody =
    "\n"
    "DECLARE\n"
    "  v_nom text;\n"
    "BEGIN\n"
    "  SELECT b.nom INTO v_nom FROM boutiquier_boutiques b WHERE b.supprimee_le IS NOT NULL\n"
    "    AND EXISTS (SELECT 1 FROM nouvelles n WHERE n.boutique = b.boutique) LIMIT 1;\n"
    "  IF FOUND THEN\n"
    "    RAISE EXCEPTION 'la boutique « % » a été supprimée du serveur : ses lignes n’y sont plus "
    "acceptées',\n"
    "      v_nom;\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END\n";
constexpr const char* kRefuseRemoved = "boutiquier_refuser_boutique_supprimee";

struct DirectoryTrigger {
    const char* name;
    const char* event;
};
constexpr std::array<DirectoryTrigger, 2> kDirectoryTriggers{{
    {"boutiquier_lignes_boutique_supprimee_ajout",
     "AFTER INSERT ON boutiquier_lignes REFERENCING NEW TABLE AS nouvelles FOR EACH STATEMENT"},
    {"boutiquier_lignes_boutique_supprimee_changement",
     "AFTER UPDATE ON boutiquier_lignes REFERENCING NEW TABLE AS nouvelles FOR EACH STATEMENT"},
}};

constexpr const char* kCreateShops = "CREATE TABLE IF NOT EXISTS boutiquier_boutiques ("
                                     " boutique text PRIMARY KEY,"
                                     " nom text NOT NULL,"
                                     " ville text NOT NULL DEFAULT '',"
                                     " creee_le timestamptz NOT NULL DEFAULT now(),"
                                     " modifiee_le timestamptz NOT NULL DEFAULT now(),"
                                     " supprimee_le timestamptz)";
constexpr const char* kCreateTills = "CREATE TABLE IF NOT EXISTS boutiquier_postes ("
                                     " compte name NOT NULL DEFAULT current_user,"
                                     " poste text NOT NULL,"
                                     " boutique text NOT NULL,"
                                     " synchronise_le timestamptz NOT NULL DEFAULT now(),"
                                     " en_attente bigint NOT NULL DEFAULT 0,"
                                     " a_verifier bigint NOT NULL DEFAULT 0,"
                                     " PRIMARY KEY (compte, poste, boutique))";

bool directoryInPlace(ServerConnection& connection) {
    std::string triggers;
    std::vector<SqlValue> values{QString::fromLatin1(kRefuseRemoved), QString::fromUtf8(kRefuseRemovedBody)};
    for (const DirectoryTrigger& trigger : kDirectoryTriggers) {
        values.emplace_back(QString::fromLatin1(trigger.name));
        triggers += std::string(triggers.empty() ? "" : ", ") + "$" + std::to_string(values.size());
    }
    return connection
               .query(
                   "SELECT to_regclass('boutiquier_boutiques') IS NOT NULL AND "
                   "to_regclass('boutiquier_postes') IS NOT NULL AND EXISTS (SELECT 1 FROM pg_proc WHERE "
                   "oid = to_regprocedure($1 || '()') AND prosrc = $2) AND (SELECT count(*) FROM pg_trigger "
                   "WHERE tgrelid = to_regclass('boutiquier_lignes') AND tgenabled IN ('O', 'A') AND "
                   "tgfoid = to_regprocedure($1 || '()') AND tgname IN (" +
                       triggers + ")) = " + std::to_string(kDirectoryTriggers.size()),
                   values)
               .text(0, 0) == "t";
}

QString directoryText(const char* source) {
    return QCoreApplication::translate("ServerDirectory", source);
}

// The directory is missing on a database a till may not change (an older administrator's step).
[[noreturn]] void directoryMissing() {
    throw ServerError(
        directoryText(
            QT_TRANSLATE_NOOP("ServerDirectory",
                              "le serveur ne tient pas encore la liste des boutiques : son "
                              "administrateur doit lancer à nouveau « boutiquier --preparer-serveur »"))
            .toStdString(),
        "42P01");
}

ServerResult queryDirectory(ServerConnection& connection, const std::string& sql,
                            const std::vector<SqlValue>& values = {}) {
    try {
        return connection.query(sql, values);
    } catch (const ServerError& failure) {
        if (failure.sqlState() == "42P01")
            directoryMissing();
        throw;
    }
}

// Every shop the account may see, or shop $1 alone (`oneShop`): its lines counted and its newest
// line's date only where `counted` (the join list shows them; the names alone need neither, and
// counting reads every label's sums of the server).
std::string shopsStatement(bool oneShop, bool counted) {
    const std::string only = oneShop ? " WHERE boutique = $1" : "";
    const std::string sums =
        counted ? "SELECT boutique, sum(lignes)::bigint AS lignes FROM boutiquier_sommes" + only +
                      " GROUP BY boutique"
                : "SELECT DISTINCT boutique, 0::bigint AS lignes FROM boutiquier_sommes" + only;
    const std::string newest = counted
                                   ? "coalesce((SELECT l.date FROM boutiquier_lignes l WHERE l.boutique = "
                                     "t.boutique ORDER BY l.id DESC LIMIT 1), '')"
                                   : "''";
    return "WITH sommes AS (" + sums + "), toutes AS (SELECT boutique FROM boutiquier_boutiques" + only +
           " UNION SELECT boutique FROM sommes) SELECT t.boutique, coalesce(b.nom, ''), coalesce(b.ville, "
           "''), "
           "coalesce(s.lignes, 0), b.supprimee_le IS NOT NULL, " +
           newest +
           " FROM toutes t LEFT JOIN boutiquier_boutiques b USING (boutique) LEFT JOIN sommes s USING "
           "(boutique) "
           "ORDER BY lower(coalesce(b.nom, t.boutique)), t.boutique";
}

std::vector<ServerDirectory::Shop> readShops(const ServerResult& found) {
    std::vector<ServerDirectory::Shop> list;
    list.reserve(static_cast<std::size_t>(found.rows()));
    auto text = [&](int row, int column) {
        const std::string_view value = found.text(row, column);
        return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    };
    for (int row = 0; row < found.rows(); ++row)
        list.push_back({text(row, 0), text(row, 1), text(row, 2), found.integer(row, 3), text(row, 5),
                        found.text(row, 4) == "t"});
    return list;
}
} // namespace

namespace ServerDirectory {
bool ensure(ServerConnection& connection) {
    if (directoryInPlace(connection))
        return false;
    connection.execute(kCreateShops);
    connection.execute(kCreateTills);
    connection.execute(std::string("CREATE OR REPLACE FUNCTION ") + kRefuseRemoved +
                       "() RETURNS trigger LANGUAGE plpgsql AS $$" + kRefuseRemovedBody + "$$");
    for (const DirectoryTrigger& trigger : kDirectoryTriggers) {
        connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name + " ON boutiquier_lignes");
        connection.execute(std::string("CREATE TRIGGER ") + trigger.name + " " + trigger.event +
                           " EXECUTE FUNCTION " + kRefuseRemoved + "()");
    }
    return true;
}

std::vector<Shop> shops(ServerConnection& connection) {
    return readShops(queryDirectory(connection, shopsStatement(false, true)));
}

std::optional<Shop> find(ServerConnection& connection, const QString& shopId) {
    std::vector<Shop> found = readShops(queryDirectory(connection, shopsStatement(true, true), {shopId}));
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::vector<Shop> names(ServerConnection& connection) {
    return readShops(queryDirectory(connection, shopsStatement(false, false)));
}

std::optional<Shop> nameOf(ServerConnection& connection, const QString& shopId) {
    std::vector<Shop> found = readShops(queryDirectory(connection, shopsStatement(true, false), {shopId}));
    if (found.empty())
        return std::nullopt;
    return found.front();
}

Recorded record(ServerConnection& connection, const QString& shopId, const QString& nom,
                const QString& ville) {
    try {
        return inTransaction(connection, [&] {
            connection.execute(
                "INSERT INTO boutiquier_boutiques AS b (boutique, nom, ville) VALUES ($1, $2, $3) ON "
                "CONFLICT "
                "(boutique) DO UPDATE SET nom = excluded.nom, ville = excluded.ville, modifiee_le = now() "
                "WHERE (b.nom, b.ville) IS DISTINCT FROM (excluded.nom, excluded.ville)",
                {shopId, nom, ville});
            const bool same =
                connection
                    .query(
                        "SELECT EXISTS (SELECT 1 FROM boutiquier_boutiques WHERE lower(nom) = lower($2) AND "
                        "boutique <> $1 AND supprimee_le IS NULL)",
                        {shopId, nom})
                    .text(0, 0) == "t";
            return Recorded{same};
        });
    } catch (const ServerError& failure) {
        if (failure.sqlState() == "42P01")
            directoryMissing();
        if (failure.sqlState() == "42501")
            throw ServerError(
                directoryText(
                    QT_TRANSLATE_NOOP("ServerDirectory",
                                      "le compte de ce poste ne peut pas créer ni renommer cette "
                                      "boutique sur le serveur : seul le compte du propriétaire crée "
                                      "les boutiques, et donne chacune aux caisses dans « Postes et "
                                      "droits »"))
                    .toStdString(),
                "42501");
        throw;
    }
}

void markRemoved(ServerConnection& connection, const QString& shopId) {
    // A shop whose lines are older than the directory has no row yet: it gets one, removed.
    queryDirectory(
        connection,
        "INSERT INTO boutiquier_boutiques AS b (boutique, nom, supprimee_le) VALUES ($1, '', now()) ON "
        "CONFLICT (boutique) DO UPDATE SET supprimee_le = now(), modifiee_le = now() WHERE "
        "b.supprimee_le IS NULL RETURNING 1",
        {shopId});
}

void report(ServerConnection& connection, const TillReport& till) {
    queryDirectory(
        connection,
        "INSERT INTO boutiquier_postes (compte, poste, boutique, synchronise_le, en_attente, a_verifier) "
        "VALUES (current_user, $1, $2, now(), $3, $4) ON CONFLICT (compte, poste, boutique) DO UPDATE "
        "SET synchronise_le = now(), en_attente = excluded.en_attente, a_verifier = "
        "excluded.a_verifier RETURNING 1",
        {till.till, till.shopId, till.waiting, till.toReview});
}
} // namespace ServerDirectory
