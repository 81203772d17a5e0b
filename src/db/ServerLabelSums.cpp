#include "db/ServerLabelSums.h"

#include "db/ServerConnection.h"
#include "db/ServerSchema.h"
#include "model/Article.h"

#include <array>

namespace {
// The function every trigger of the table runs. A statement's lines are counted in per shop and
// label, in the table's key order (two writers take the rows' locks in the same order), and a label
// whose last line went is dropped. A change of price, date, kind or minimum alone touches no row.
constexpr const char* kFunctionBody =
    "\n"
    "BEGIN\n"
    "  IF TG_OP = 'TRUNCATE' THEN\n"
    "    DELETE FROM boutiquier_sommes;\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP = 'INSERT' THEN\n"
    "    INSERT INTO boutiquier_sommes AS s (boutique, libelle, somme, lignes)\n"
    "      SELECT boutique, libelle, sum(quantite), count(*) FROM nouvelles\n"
    "      GROUP BY boutique, libelle ORDER BY boutique, libelle\n"
    "      ON CONFLICT (boutique, libelle) DO UPDATE\n"
    "        SET somme = s.somme + excluded.somme, lignes = s.lignes + excluded.lignes;\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP = 'DELETE' THEN\n"
    "    INSERT INTO boutiquier_sommes AS s (boutique, libelle, somme, lignes)\n"
    "      SELECT boutique, libelle, -sum(quantite), -count(*) FROM anciennes\n"
    "      GROUP BY boutique, libelle ORDER BY boutique, libelle\n"
    "      ON CONFLICT (boutique, libelle) DO UPDATE\n"
    "        SET somme = s.somme + excluded.somme, lignes = s.lignes + excluded.lignes;\n"
    "  ELSE\n"
    "    INSERT INTO boutiquier_sommes AS s (boutique, libelle, somme, lignes)\n"
    "      SELECT boutique, libelle, sum(quantite), sum(lignes) FROM (\n"
    "        SELECT boutique, libelle, quantite::numeric AS quantite, 1 AS lignes FROM nouvelles\n"
    "        UNION ALL SELECT boutique, libelle, -quantite::numeric, -1 FROM anciennes) c\n"
    "      GROUP BY boutique, libelle HAVING sum(quantite) <> 0 OR sum(lignes) <> 0\n"
    "      ORDER BY boutique, libelle\n"
    "      ON CONFLICT (boutique, libelle) DO UPDATE\n"
    "        SET somme = s.somme + excluded.somme, lignes = s.lignes + excluded.lignes;\n"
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

// Whether the table, its function (with this body) and its four triggers (enabled, running it) are
// all there.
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
bool ensure(ServerConnection& connection) {
    if (inPlace(connection))
        return false;
    connection.execute("CREATE TABLE IF NOT EXISTS boutiquier_sommes (boutique text NOT NULL,"
                       " libelle text NOT NULL, somme numeric NOT NULL, lignes bigint NOT NULL,"
                       " PRIMARY KEY (boutique, libelle))");
    // A label's row: its largest minimum, on its first line in id order.
    connection.execute("CREATE INDEX IF NOT EXISTS boutiquier_lignes_minimum ON boutiquier_lignes"
                       " (boutique, libelle, quantite_minimale DESC NULLS LAST, id)");
    connection.execute(std::string("CREATE OR REPLACE FUNCTION boutiquier_sommer() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$") +
                       kFunctionBody + "$$");
    for (const Trigger& trigger : kTriggers) {
        connection.execute(std::string("DROP TRIGGER IF EXISTS ") + trigger.name + " ON boutiquier_lignes");
        connection.execute(std::string("CREATE TRIGGER ") + trigger.name + " " + trigger.event +
                           " FOR EACH STATEMENT EXECUTE FUNCTION boutiquier_sommer()");
    }
    // No line written meanwhile: the table is filled from the lines as they are.
    connection.execute("LOCK TABLE boutiquier_lignes IN SHARE MODE");
    connection.execute("DELETE FROM boutiquier_sommes");
    connection.execute("INSERT INTO boutiquier_sommes (boutique, libelle, somme, lignes) "
                       "SELECT boutique, libelle, sum(quantite), count(*) FROM boutiquier_lignes "
                       "GROUP BY boutique, libelle");
    return true;
}

std::string perLabelStatement(bool criticalOnly) {
    std::string sql = "SELECT g.libelle, " + sumInRange("g.somme") +
                      " AS quantite, r.prix, r.quantite_minimale, r.date, r.type, r.id AS id_ordre "
                      "FROM boutiquier_sommes g CROSS JOIN LATERAL (SELECT l.id, l.prix, l.date, l.type, "
                      "l.quantite_minimale FROM boutiquier_lignes l WHERE l.boutique = $1 AND "
                      "l.libelle = g.libelle ORDER BY l.quantite_minimale DESC NULLS LAST, l.id LIMIT 1) r "
                      "WHERE g.boutique = $1";
    if (criticalOnly)
        sql += " AND g.somme <= r.quantite_minimale";
    return sql + " ORDER BY r.id DESC";
}

std::string sumInRange(std::string_view sum) {
    const std::string s(sum), high = std::to_string(kQuantityOverflowHigh),
                              low = std::to_string(kQuantityOverflowLow);
    return "CASE WHEN " + s + " > " + high + " THEN " + high + " WHEN " + s + " < " + low + " THEN " + low +
           " ELSE " + s + " END::bigint";
}
} // namespace ServerLabelSums
