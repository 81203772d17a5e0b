#include "db/ServerLabelSums.h"

#include "db/ServerConnection.h"
#include "db/ServerSchema.h"
#include "model/Article.h"

#include <array>

namespace {
// The function every trigger of the table runs. A statement's lines are counted in per shop and
// label (with those whose minimum is 0 apart), in the table's key order (two writers take the rows'
// locks in the same order), and a label whose last line went is dropped. A change of price, date or
// kind alone touches no row.
constexpr const char* kFunctionBody =
    "\n"
    "BEGIN\n"
    "  IF TG_OP = 'TRUNCATE' THEN\n"
    "    DELETE FROM boutiquier_sommes;\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP = 'INSERT' THEN\n"
    "    INSERT INTO boutiquier_sommes AS s (boutique, libelle, somme, lignes, lignes_minimum_zero)\n"
    "      SELECT boutique, libelle, sum(quantite), count(*), count(*) FILTER (WHERE quantite_minimale = 0)\n"
    "      FROM nouvelles GROUP BY boutique, libelle ORDER BY boutique, libelle\n"
    "      ON CONFLICT (boutique, libelle) DO UPDATE SET somme = s.somme + excluded.somme,\n"
    "        lignes = s.lignes + excluded.lignes,\n"
    "        lignes_minimum_zero = s.lignes_minimum_zero + excluded.lignes_minimum_zero;\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP = 'DELETE' THEN\n"
    "    INSERT INTO boutiquier_sommes AS s (boutique, libelle, somme, lignes, lignes_minimum_zero)\n"
    "      SELECT boutique, libelle, -sum(quantite), -count(*), -count(*) FILTER (WHERE quantite_minimale = "
    "0)\n"
    "      FROM anciennes GROUP BY boutique, libelle ORDER BY boutique, libelle\n"
    "      ON CONFLICT (boutique, libelle) DO UPDATE SET somme = s.somme + excluded.somme,\n"
    "        lignes = s.lignes + excluded.lignes,\n"
    "        lignes_minimum_zero = s.lignes_minimum_zero + excluded.lignes_minimum_zero;\n"
    "  ELSE\n"
    "    INSERT INTO boutiquier_sommes AS s (boutique, libelle, somme, lignes, lignes_minimum_zero)\n"
    "      SELECT boutique, libelle, sum(quantite), sum(lignes), sum(zero) FROM (\n"
    "        SELECT boutique, libelle, quantite::numeric AS quantite, 1 AS lignes,\n"
    "          CASE WHEN quantite_minimale = 0 THEN 1 ELSE 0 END AS zero FROM nouvelles\n"
    "        UNION ALL SELECT boutique, libelle, -quantite::numeric, -1,\n"
    "          CASE WHEN quantite_minimale = 0 THEN -1 ELSE 0 END FROM anciennes) c\n"
    "      GROUP BY boutique, libelle HAVING sum(quantite) <> 0 OR sum(lignes) <> 0 OR sum(zero) <> 0\n"
    "      ORDER BY boutique, libelle\n"
    "      ON CONFLICT (boutique, libelle) DO UPDATE SET somme = s.somme + excluded.somme,\n"
    "        lignes = s.lignes + excluded.lignes,\n"
    "        lignes_minimum_zero = s.lignes_minimum_zero + excluded.lignes_minimum_zero;\n"
    "  END IF;\n"
    "  DELETE FROM boutiquier_sommes s WHERE s.lignes = 0\n"
    "    AND (s.boutique, s.libelle) IN (SELECT boutique, libelle FROM anciennes);\n"
    "  RETURN NULL;\n"
    "END\n";

struct Trigger {
    const char* name;
    const char* event; // with its transition tables
};
constexpr std::array<Trigger, 4> kTriggers{{
    {"boutiquier_sommes_ajout", "AFTER INSERT ON boutiquier_lignes REFERENCING NEW TABLE AS nouvelles"},
    {"boutiquier_sommes_changement",
     "AFTER UPDATE ON boutiquier_lignes REFERENCING OLD TABLE AS anciennes NEW TABLE AS nouvelles"},
    {"boutiquier_sommes_retrait", "AFTER DELETE ON boutiquier_lignes REFERENCING OLD TABLE AS anciennes"},
    {"boutiquier_sommes_vidage", "AFTER TRUNCATE ON boutiquier_lignes"},
}};

// Whether the table (with its columns), its index, its function (with this body) and its four
// triggers (enabled, running it) are all there.
bool inPlace(ServerConnection& connection) {
    std::string names;
    for (const Trigger& trigger : kTriggers)
        names += std::string(names.empty() ? "" : ",") + trigger.name;
    const ServerResult found =
        connection.query("SELECT to_regclass('boutiquier_sommes') IS NOT NULL,"
                         " (SELECT prosrc FROM pg_proc WHERE oid = to_regprocedure('boutiquier_sommer()')),"
                         " (SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('boutiquier_lignes')"
                         "  AND tgname = ANY (string_to_array($1, ',')) AND tgenabled IN ('O', 'A')"
                         "  AND tgfoid = to_regprocedure('boutiquier_sommer()'))",
                         {QString::fromStdString(names)});
    return found.text(0, 0) == "t" && !found.isNull(0, 1) && found.text(0, 1) == kFunctionBody &&
           found.integer(0, 2) == static_cast<std::int64_t>(kTriggers.size());
}
} // namespace

namespace ServerLabelSums {
namespace {
// The function's statements join a statement's lines (a transition table the planner cannot count)
// with the sums: a nested loop over a million deleted lines for each label would take minutes where
// a hash join takes seconds. Set on the function, its text unchanged (tills of the former version
// find it in place); a till whose account may not change it leaves it as it is.
void avoidNestedLoops(ServerConnection& connection) {
    const ServerResult config = connection.query(
        "SELECT 'enable_nestloop=off' = ANY (coalesce(proconfig, '{}')) FROM pg_proc WHERE oid = "
        "to_regprocedure('boutiquier_sommer()')");
    if (config.rows() != 1 || config.text(0, 0) == "t")
        return;
    connection.execute("SAVEPOINT boutiquier_sommer_reglage");
    try {
        connection.execute("ALTER FUNCTION boutiquier_sommer() SET enable_nestloop = off");
        connection.execute("RELEASE SAVEPOINT boutiquier_sommer_reglage");
    } catch (const ServerError&) {
        if (!connection.isUsable())
            throw;
        connection.execute("ROLLBACK TO SAVEPOINT boutiquier_sommer_reglage");
    }
}
} // namespace

bool ensure(ServerConnection& connection) {
    if (inPlace(connection)) {
        avoidNestedLoops(connection);
        return false;
    }
    connection.execute("DROP TABLE IF EXISTS boutiquier_sommes");
    connection.execute("CREATE TABLE boutiquier_sommes (boutique text NOT NULL, libelle text NOT NULL,"
                       " somme numeric NOT NULL, lignes bigint NOT NULL, lignes_minimum_zero bigint NOT NULL,"
                       " PRIMARY KEY (boutique, libelle))");
    // The lines that carry a minimum other than 0, few in a shop (a label's inventory line): a
    // label's largest minimum is found among them, or is 0 when it has such lines.
    connection.execute("DROP INDEX IF EXISTS boutiquier_lignes_minimum");
    connection.execute("CREATE INDEX boutiquier_lignes_minimum ON boutiquier_lignes"
                       " (boutique, libelle, quantite_minimale DESC NULLS LAST, id)"
                       " WHERE quantite_minimale IS DISTINCT FROM 0");
    connection.execute(std::string("CREATE OR REPLACE FUNCTION boutiquier_sommer() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$") +
                       kFunctionBody + "$$");
    avoidNestedLoops(connection);
    for (const Trigger& trigger : kTriggers) {
        connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name + " ON boutiquier_lignes");
        connection.execute(std::string("CREATE TRIGGER ") + trigger.name + " " + trigger.event +
                           " FOR EACH STATEMENT EXECUTE FUNCTION boutiquier_sommer()");
    }
    // No line written meanwhile: the table is filled from the lines as they are.
    connection.execute("LOCK TABLE boutiquier_lignes IN SHARE MODE");
    connection.execute(
        "INSERT INTO boutiquier_sommes (boutique, libelle, somme, lignes, lignes_minimum_zero) "
        "SELECT boutique, libelle, sum(quantite), count(*), count(*) FILTER (WHERE "
        "quantite_minimale = 0) FROM boutiquier_lignes GROUP BY boutique, libelle");
    return true;
}

std::string perLabelStatement(bool criticalOnly, Shops shops) {
    // The line a label shows: the first in id order of those with its largest minimum. That is
    // among the lines with a minimum other than 0 (the partial index, "a") when one is above 0 or
    // the label has no line at 0; else it is its first line at 0, in the label's id order ("b",
    // looked for only then: most labels have their inventory line's minimum).
    const std::string lines =
        "SELECT l.id, l.prix, l.date, l.type, l.quantite_minimale FROM boutiquier_lignes l "
        "WHERE l.boutique = g.boutique AND l.libelle = g.libelle AND ";
    auto shown = [](const char* column) {
        return std::string("coalesce(a.") + column + ", b." + column + ")"; // b is there only without a
    };
    const bool many = shops == Shops::Many;
    std::string sql =
        std::string("SELECT ") + (many ? "g.boutique, " : "") + "g.libelle, " + sumInRange("g.somme") +
        " AS quantite, " + shown("prix") + " AS prix, " + shown("quantite_minimale") +
        " AS quantite_minimale, " + shown("date") + " AS date, " + shown("type") + " AS type, " +
        shown("id") + " AS id_ordre FROM boutiquier_sommes g LEFT JOIN LATERAL (" + lines +
        "l.quantite_minimale IS DISTINCT FROM 0 AND (l.quantite_minimale > 0 OR "
        "g.lignes_minimum_zero = 0) ORDER BY l.quantite_minimale DESC NULLS LAST, l.id LIMIT 1) a "
        "ON true LEFT JOIN LATERAL (" +
        lines +
        "a.id IS NULL AND l.quantite_minimale = 0 AND g.lignes_minimum_zero > 0 ORDER BY l.id "
        "LIMIT 1) b ON true WHERE (a.id IS NOT NULL OR b.id IS NOT NULL) AND g.boutique " +
        (many ? "= ANY ($1::text[])" : "= $1");
    if (criticalOnly)
        sql += " AND g.somme <= " + shown("quantite_minimale");
    return sql + (many ? " ORDER BY g.boutique, id_ordre DESC" : " ORDER BY id_ordre DESC");
}

std::vector<QString> labelsOf(ServerConnection& connection, const QString& shopId) {
    return connection.query("SELECT libelle FROM boutiquier_sommes WHERE boutique = $1", {shopId}).texts(0);
}

std::string sumInRange(std::string_view sum) {
    const std::string s(sum), high = std::to_string(kQuantityOverflowHigh),
                              low = std::to_string(kQuantityOverflowLow);
    return "CASE WHEN " + s + " > " + high + " THEN " + high + " WHEN " + s + " < " + low + " THEN " + low +
           " ELSE " + s + " END::bigint";
}
} // namespace ServerLabelSums
