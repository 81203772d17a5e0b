#include "db/ServerChanges.h"

#include "db/ServerConnection.h"

#include <array>

namespace {
// A line changed by an UPDATE notes the transaction that changed it (an INSERT takes it from the
// column's default).
constexpr const char* kNoteWriteBody = "\n"
                                       "BEGIN\n"
                                       "  NEW.ecriture := txid_current();\n"
                                       "  RETURN NEW;\n"
                                       "END\n";

// The ids of deleted lines, with the transaction that deleted them and the save key they carried; a
// shop left with no line at all (emptied, or moved off the server) is noted as a whole (with its lines
// that carried a key, one by one), and a TRUNCATE as every shop. The key of a deleted line stays
// taken: an insert sent again with it writes nothing (ServerQueries).
constexpr const char* kNoteDeletionsBody =
    "\n"
    "BEGIN\n"
    "  IF TG_OP = 'TRUNCATE' THEN\n"
    "    INSERT INTO boutiquier_retraits (boutique, id) VALUES (NULL, NULL);\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  INSERT INTO boutiquier_retraits (boutique, id)\n"
    "    SELECT s.boutique, NULL FROM (SELECT DISTINCT boutique FROM anciennes) s\n"
    "    WHERE NOT EXISTS (SELECT 1 FROM boutiquier_lignes l WHERE l.boutique = s.boutique);\n"
    "  INSERT INTO boutiquier_retraits (boutique, id, cle)\n"
    "    SELECT a.boutique, a.id, a.cle FROM anciennes a LEFT JOIN (SELECT s.boutique FROM (SELECT DISTINCT\n"
    "      boutique FROM anciennes) s WHERE EXISTS (SELECT 1 FROM boutiquier_lignes l WHERE l.boutique =\n"
    "      s.boutique)) k ON k.boutique = a.boutique\n"
    "    WHERE k.boutique IS NOT NULL OR a.cle IS NOT NULL;\n"
    "  RETURN NULL;\n"
    "END\n";

struct Function {
    const char* name;
    const char* body;
};
// inPlace compares these bodies with the server's prosrc and ensure creates from them, so a body
// edited here is replaced on a server the next time ensure runs there.
constexpr std::array<Function, 2> kFunctions{{
    {"boutiquier_noter_ecriture", kNoteWriteBody},
    {"boutiquier_noter_retraits", kNoteDeletionsBody},
}};

struct Trigger {
    const char* name;
    const char* event;
    const char* function;
};
// A TRUNCATE trigger cannot have a transition table, so it is declared apart from the DELETE one;
// both call the same function, which tests TG_OP before it touches "anciennes".
constexpr std::array<Trigger, 3> kTriggers{{
    {"boutiquier_ecriture", "BEFORE UPDATE ON boutiquier_lignes FOR EACH ROW", "boutiquier_noter_ecriture"},
    {"boutiquier_retraits",
     "AFTER DELETE ON boutiquier_lignes REFERENCING OLD TABLE AS anciennes FOR EACH STATEMENT",
     "boutiquier_noter_retraits"},
    {"boutiquier_retraits_vidage", "AFTER TRUNCATE ON boutiquier_lignes FOR EACH STATEMENT",
     "boutiquier_noter_retraits"},
}};

// One statement: asked on every new connection.
bool inPlace(ServerConnection& connection) {
    std::string functions, triggers;
    std::vector<SqlValue> values;
    auto bound = [&](const char* text) {
        values.emplace_back(QString::fromUtf8(text));
        return "$" + std::to_string(values.size());
    };
    for (const Function& function : kFunctions)
        functions += std::string(functions.empty() ? "" : " OR ") + "(oid = to_regprocedure(" +
                     bound(function.name) + " || '()') AND prosrc = " + bound(function.body) + ")";
    for (const Trigger& trigger : kTriggers)
        triggers += std::string(triggers.empty() ? "" : " OR ") + "(tgname = " + bound(trigger.name) +
                    " AND tgfoid = to_regprocedure(" + bound(trigger.function) + " || '()'))";
    return connection
               .query(
                   "SELECT to_regclass('boutiquier_retraits') IS NOT NULL AND "
                   "to_regclass('boutiquier_retraits_cle') IS NOT NULL AND "
                   "to_regclass('boutiquier_lignes_ecriture') IS NOT NULL AND EXISTS (SELECT 1 FROM "
                   "pg_attrdef d "
                   "JOIN pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum WHERE d.adrelid = "
                   "to_regclass('boutiquier_lignes') AND a.attname = 'ecriture' AND pg_get_expr(d.adbin, "
                   "d.adrelid) = 'txid_current()') AND (SELECT count(*) FROM pg_proc WHERE " +
                       functions + ") = " + std::to_string(kFunctions.size()) +
                       " AND (SELECT count(*) FROM pg_trigger WHERE tgrelid = "
                       "to_regclass('boutiquier_lignes') "
                       "AND tgenabled IN ('O', 'A') AND (" +
                       triggers + ")) = " + std::to_string(kTriggers.size()),
                   values)
               .text(0, 0) == "t";
}
} // namespace

namespace ServerChanges {
bool ensure(ServerConnection& connection) {
    if (inPlace(connection))
        return false;
    // Lines written before have no transaction noted: they are older than any till's point.
    connection.execute("ALTER TABLE boutiquier_lignes ADD COLUMN IF NOT EXISTS ecriture bigint");
    connection.execute("ALTER TABLE boutiquier_lignes ALTER COLUMN ecriture SET DEFAULT txid_current()");
    connection.execute("CREATE INDEX IF NOT EXISTS boutiquier_lignes_ecriture ON boutiquier_lignes "
                       "(boutique, ecriture)");
    connection.execute("CREATE TABLE IF NOT EXISTS boutiquier_retraits (boutique text, id bigint,"
                       " ecriture bigint NOT NULL DEFAULT txid_current())");
    connection.execute("CREATE INDEX IF NOT EXISTS boutiquier_retraits_ecriture ON boutiquier_retraits "
                       "(boutique, ecriture)");
    // The key of each deleted line, found by index when an insert comes with it.
    connection.execute("ALTER TABLE boutiquier_retraits ADD COLUMN IF NOT EXISTS cle text");
    connection.execute("CREATE INDEX IF NOT EXISTS boutiquier_retraits_cle ON boutiquier_retraits "
                       "(boutique, cle) WHERE cle IS NOT NULL");
    for (const Function& function : kFunctions)
        connection.execute(std::string("CREATE OR REPLACE FUNCTION ") + function.name +
                           "() RETURNS trigger LANGUAGE plpgsql AS $$" + function.body + "$$");
    for (const Trigger& trigger : kTriggers) {
        connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name + " ON boutiquier_lignes");
        connection.execute(std::string("CREATE TRIGGER ") + trigger.name + " " + trigger.event +
                           " EXECUTE FUNCTION " + trigger.function + "()");
    }
    return true;
}

// With transactions 105 and 108 running and 110 the next id, this gives 105; with none running it
// gives 110.
std::int64_t currentPoint(ServerConnection& connection) {
    return connection.query("SELECT txid_snapshot_xmin(txid_current_snapshot())").integer(0, 0);
}

Changes readDeletionsSince(ServerConnection& connection, const QString& shopId, std::int64_t point) {
    Changes changes;
    // Both bounds come from one snapshot. A point equal to xmax is valid, because xmin equals xmax
    // when nothing is running; only a greater one shows that the count began again.
    const ServerResult snapshot = connection.query(
        "SELECT txid_snapshot_xmin(s), txid_snapshot_xmax(s) FROM txid_current_snapshot() s");
    changes.point = snapshot.integer(0, 0);
    // A point past every transaction the server knows: the server was made again since.
    changes.everything = point > snapshot.integer(0, 1);
    if (!changes.everything)
        changes.everything =
            connection
                .query("SELECT EXISTS (SELECT 1 FROM boutiquier_retraits WHERE boutique IS NULL AND ecriture "
                       ">= $2) OR EXISTS (SELECT 1 FROM boutiquier_retraits WHERE boutique = $1 AND id IS "
                       "NULL AND ecriture >= $2)",
                       {shopId, point})
                .text(0, 0) == "t";
    // The new point is already set, so the next read can start from it even though no ids are
    // listed here.
    if (changes.everything)
        return changes;
    const ServerResult deleted = connection.query(
        "SELECT id FROM boutiquier_retraits WHERE boutique = $1 AND ecriture >= $2 AND id IS NOT NULL",
        {shopId, point});
    changes.deleted.reserve(static_cast<std::size_t>(deleted.rows()));
    for (int row = 0; row < deleted.rows(); ++row)
        changes.deleted.push_back(deleted.integer(row, 0));
    return changes;
}
} // namespace ServerChanges
