#include "db/ServerHistory.h"

#include "db/ServerConnection.h"

#include <string>

namespace {
// A row's hash: the previous row's and the row's contents, each value written so that every
// session reads it the same (the price as a number, the moment to the microsecond).
constexpr const char* kFingerprintBody =
    "\n"
    "  SELECT encode(sha256(convert_to(coalesce(precedente, '') || E'\\n' || concat_ws(',',\n"
    "    quote_nullable(boutique), quote_nullable(ligne), quote_nullable(sorte), quote_nullable(libelle),\n"
    "    quote_nullable(quantite), quote_nullable(prix::numeric), quote_nullable(date), "
    "quote_nullable(type),\n"
    "    quote_nullable(quantite_minimale), quote_nullable(to_char(moment, "
    "'YYYY-MM-DD\"T\"HH24:MI:SS.US')),\n"
    "    quote_nullable(poste), quote_nullable(compte)), 'UTF8')), 'hex')\n";
constexpr const char* kFingerprintArguments =
    "precedente text, boutique text, ligne bigint, sorte text, libelle text, quantite bigint, prix double "
    "precision, date text, type bigint, quantite_minimale bigint, moment timestamp, poste text, compte text";

// The line as it was, noted after a change of its values (or a line given back, see
// kRestoredKeyPrefix), whoever made it, chained to the line's previous row: the writer holds the
// line's own lock, so the rows of one line follow each other in id order without holding up the
// writers of other lines.
constexpr const char* kNoteBody =
    "\n"
    "DECLARE\n"
    "  v_ligne boutiquier_lignes%ROWTYPE;\n"
    "  v_precedente text;\n"
    "  v_poste text := current_setting('application_name');\n"
    "  v_sorte text := CASE TG_OP WHEN 'INSERT' THEN 'rétablissement' ELSE 'modification' END;\n"
    "  v_moment timestamp := clock_timestamp()::timestamp;\n"
    "BEGIN\n"
    "  IF TG_OP = 'INSERT' THEN v_ligne := NEW; ELSE v_ligne := OLD; END IF;\n"
    "  SELECT h.empreinte INTO v_precedente FROM boutiquier_historique h WHERE h.boutique = "
    "v_ligne.boutique\n"
    "    AND h.ligne = v_ligne.id ORDER BY h.id DESC LIMIT 1;\n"
    "  v_poste := CASE WHEN left(v_poste, 12) = 'Boutiquier: ' THEN substr(v_poste, 13)\n"
    "    ELSE 'autre programme' END;\n"
    "  INSERT INTO boutiquier_historique (boutique, ligne, sorte, libelle, quantite, prix, date, type,\n"
    "    quantite_minimale, moment, poste, compte, empreinte) VALUES (v_ligne.boutique, v_ligne.id, "
    "v_sorte,\n"
    "    v_ligne.libelle, v_ligne.quantite, v_ligne.prix, v_ligne.date, v_ligne.type, "
    "v_ligne.quantite_minimale,\n"
    "    v_moment, v_poste, session_user, boutiquier_empreinte(v_precedente, v_ligne.boutique, v_ligne.id, "
    "v_sorte,\n"
    "    v_ligne.libelle, v_ligne.quantite, v_ligne.prix, v_ligne.date, v_ligne.type, "
    "v_ligne.quantite_minimale,\n"
    "    v_moment, v_poste, session_user::text));\n"
    "  RETURN NULL;\n"
    "END\n";

// The lines a statement deleted, noted all at once (a shop emptied, a script): each deletion is the
// newest row of its line's chain, chained to that line's previous row.
constexpr const char* kNoteDeletionsBody =
    "\n"
    "DECLARE\n"
    "  v_poste text := current_setting('application_name');\n"
    "  v_moment timestamp := clock_timestamp()::timestamp;\n"
    "BEGIN\n"
    "  v_poste := CASE WHEN left(v_poste, 12) = 'Boutiquier: ' THEN substr(v_poste, 13)\n"
    "    ELSE 'autre programme' END;\n"
    "  INSERT INTO boutiquier_historique (boutique, ligne, sorte, libelle, quantite, prix, date, type,\n"
    "    quantite_minimale, moment, poste, compte, empreinte)\n"
    "  SELECT a.boutique, a.id, 'suppression', a.libelle, a.quantite, a.prix, a.date, a.type,\n"
    "    a.quantite_minimale, v_moment, v_poste, session_user, boutiquier_empreinte(p.empreinte, "
    "a.boutique,\n"
    "    a.id, 'suppression', a.libelle, a.quantite, a.prix, a.date, a.type, a.quantite_minimale, v_moment,\n"
    "    v_poste, session_user::text)\n"
    "  FROM anciennes a LEFT JOIN LATERAL (SELECT h.empreinte FROM boutiquier_historique h\n"
    "    WHERE h.boutique = a.boutique AND h.ligne = a.id ORDER BY h.id DESC LIMIT 1) p ON true\n"
    "  ORDER BY a.boutique, a.id;\n"
    "  RETURN NULL;\n"
    "END\n";

// The lines a table emptied at once (TRUNCATE, which only the owner may do) held, noted as
// deletions just before they go, as a statement's deletions are.
const std::string kNoteEmptiedBody = [] {
    std::string body = kNoteDeletionsBody;
    const std::string from = "FROM anciennes a";
    body.replace(body.find(from), from.size(), "FROM boutiquier_lignes a");
    return body;
}();

constexpr const char* kChangedValues =
    "(OLD.libelle, OLD.quantite, OLD.prix, OLD.date, OLD.type, OLD.quantite_minimale, OLD.id, OLD.boutique) "
    "IS "
    "DISTINCT FROM (NEW.libelle, NEW.quantite, NEW.prix, NEW.date, NEW.type, NEW.quantite_minimale, NEW.id, "
    "NEW.boutique)";

bool historyInPlace(ServerConnection& connection) {
    return connection
               .query(
                   "SELECT to_regclass('boutiquier_historique') IS NOT NULL AND "
                   "to_regclass('boutiquier_historique_debut') IS NOT NULL AND (SELECT count(*) FROM "
                   "pg_proc "
                   "WHERE (proname = 'boutiquier_empreinte' AND prosrc = $1) OR (proname = "
                   "'boutiquier_noter_historique' AND prosrc = $2) OR (proname = "
                   "'boutiquier_noter_suppressions' "
                   "AND prosrc = $3) OR (proname = 'boutiquier_noter_vidage' AND prosrc = $4)) = 4 AND "
                   "(SELECT count(*) FROM pg_trigger "
                   "WHERE tgrelid = to_regclass('boutiquier_lignes') AND tgenabled IN ('O', 'A') AND tgname "
                   "IN "
                   "('boutiquier_historique_modification', 'boutiquier_historique_suppression', "
                   "'boutiquier_historique_retablissement', 'boutiquier_historique_vidage')) = 4",
                   {QString::fromUtf8(kFingerprintBody), QString::fromUtf8(kNoteBody),
                    QString::fromUtf8(kNoteDeletionsBody), QString::fromStdString(kNoteEmptiedBody)})
               .text(0, 0) == "t";
}

// The moment as the program's dates read it.
constexpr const char* kMomentText = "to_char(h.moment, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')";
} // namespace

namespace ServerHistory {
void ensure(ServerConnection& connection) {
    if (historyInPlace(connection))
        return;
    connection.execute(
        "CREATE TABLE IF NOT EXISTS boutiquier_historique (id bigserial PRIMARY KEY, boutique text "
        "NOT NULL, ligne bigint NOT NULL, sorte text NOT NULL, libelle text, quantite bigint, prix "
        "double precision, date text, type bigint, quantite_minimale bigint, moment timestamp NOT "
        "NULL, poste text NOT NULL, compte text NOT NULL, empreinte text NOT NULL)");
    connection.execute("CREATE INDEX IF NOT EXISTS boutiquier_historique_boutique ON boutiquier_historique "
                       "(boutique, id)");
    connection.execute("CREATE INDEX IF NOT EXISTS boutiquier_historique_ligne ON boutiquier_historique "
                       "(boutique, ligne, id)");
    // From when deletions are traced: a deletion the server noted since (boutiquier_retraits) has
    // its row in the history.
    connection.execute("CREATE TABLE IF NOT EXISTS boutiquier_historique_debut (ecriture bigint NOT NULL)");
    connection.execute(
        "INSERT INTO boutiquier_historique_debut (ecriture) SELECT txid_current() WHERE NOT EXISTS "
        "(SELECT 1 FROM boutiquier_historique_debut)");
    connection.execute(std::string("CREATE OR REPLACE FUNCTION boutiquier_empreinte(") +
                       kFingerprintArguments + ") RETURNS text LANGUAGE sql STABLE AS $$" + kFingerprintBody +
                       "$$");
    connection.execute(std::string("CREATE OR REPLACE FUNCTION boutiquier_noter_historique() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$") +
                       kNoteBody + "$$");
    connection.execute(
        std::string("CREATE OR REPLACE FUNCTION boutiquier_noter_suppressions() RETURNS trigger "
                    "LANGUAGE plpgsql AS $$") +
        kNoteDeletionsBody + "$$");
    connection.execute("DROP TRIGGER IF EXISTS boutiquier_historique_modification ON boutiquier_lignes");
    connection.execute(std::string("CREATE TRIGGER boutiquier_historique_modification AFTER UPDATE ON "
                                   "boutiquier_lignes FOR EACH ROW WHEN (") +
                       kChangedValues + ") EXECUTE FUNCTION boutiquier_noter_historique()");
    connection.execute("DROP TRIGGER IF EXISTS boutiquier_historique_suppression ON boutiquier_lignes");
    connection.execute(
        "CREATE TRIGGER boutiquier_historique_suppression AFTER DELETE ON boutiquier_lignes REFERENCING OLD "
        "TABLE AS anciennes FOR EACH STATEMENT EXECUTE FUNCTION boutiquier_noter_suppressions()");
    connection.execute(std::string("CREATE OR REPLACE FUNCTION boutiquier_noter_vidage() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$") +
                       kNoteEmptiedBody + "$$");
    connection.execute("DROP TRIGGER IF EXISTS boutiquier_historique_vidage ON boutiquier_lignes");
    connection.execute("CREATE TRIGGER boutiquier_historique_vidage BEFORE TRUNCATE ON boutiquier_lignes FOR "
                       "EACH STATEMENT EXECUTE FUNCTION boutiquier_noter_vidage()");
    // A deleted line written again ("Rétablir") comes with a save key that says so.
    connection.execute("DROP TRIGGER IF EXISTS boutiquier_historique_retablissement ON boutiquier_lignes");
    connection.execute(std::string("CREATE TRIGGER boutiquier_historique_retablissement AFTER INSERT ON "
                                   "boutiquier_lignes FOR EACH ROW WHEN (NEW.cle LIKE '") +
                       kRestoredKeyPrefix + "%') EXECUTE FUNCTION boutiquier_noter_historique()");
}

ShopHistory::Read read(ServerConnection& connection, const QString& shopId, const ShopHistory::Query& query) {
    ShopHistory::Read result;
    result.traced = true;
    return inTransaction(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", [&] {
        std::string sql =
            std::string("SELECT h.id, h.ligne, h.sorte, h.libelle, h.quantite, h.prix, h.date, h.type, "
                        "h.quantite_minimale, ") +
            kMomentText +
            ", h.poste, h.compte, l.id, l.libelle, l.quantite, l.prix, l.date, l.type, l.quantite_minimale "
            "FROM "
            "boutiquier_historique h LEFT JOIN boutiquier_lignes l ON h.sorte = 'modification' AND "
            "l.boutique = "
            "h.boutique AND l.id = h.ligne WHERE h.boutique = $1";
        std::vector<SqlValue> values{shopId};
        const auto bound = [&](SqlValue value) {
            values.push_back(std::move(value));
            return "$" + std::to_string(values.size());
        };
        if (query.line)
            sql += " AND h.ligne = " + bound(*query.line);
        if (query.from)
            sql += " AND h.moment >= " + bound(query.from->toString(Qt::ISODate)) + "::timestamp";
        if (query.to)
            sql += " AND h.moment < " + bound(query.to->addDays(1).toString(Qt::ISODate)) + "::timestamp";
        if (query.till)
            sql += " AND h.poste = " + bound(*query.till);
        sql += " ORDER BY h.id DESC LIMIT " + std::to_string(ShopHistory::kMostEntries + 1);
        const ServerResult rows = connection.query(sql, values);
        const auto text = [&](int row, int column) {
            const std::string_view value = rows.text(row, column);
            return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        };
        const auto lineAt = [&](int row, int first) {
            Article line;
            line.libelle = text(row, first);
            line.quantite = rows.integer(row, first + 1);
            line.prix = rows.real(row, first + 2);
            if (const auto date = LocalDateTime::parseIso(rows.text(row, first + 3)))
                line.date = *date;
            line.type = rows.isNull(row, first + 4) ? 0 : rows.integer(row, first + 4);
            line.quantite_minimale = rows.isNull(row, first + 5) ? 0 : rows.integer(row, first + 5);
            return line;
        };
        for (int row = 0; row < rows.rows(); ++row) {
            if (result.entries.size() == ShopHistory::kMostEntries) {
                result.more = true;
                break;
            }
            ShopHistory::Entry entry;
            entry.row = rows.integer(row, 0);
            entry.line = rows.integer(row, 1);
            entry.kind = text(row, 2);
            entry.before = lineAt(row, 3);
            entry.before.id = entry.line;
            entry.moment = text(row, 9);
            entry.till = text(row, 10);
            entry.account = text(row, 11);
            if (!rows.isNull(row, 12)) {
                entry.now = lineAt(row, 13);
                entry.now->id = rows.integer(row, 12);
            }
            result.entries.push_back(std::move(entry));
        }
        result.tills =
            connection
                .query("SELECT DISTINCT poste FROM boutiquier_historique WHERE boutique = $1 ORDER BY poste",
                       {shopId})
                .texts(0);
        // Each line's chain recomputed row by row from its predecessor: the first row that does not
        // follow (changed, or the one after a removed row).
        const ServerResult broken = connection.query(
            std::string(
                "SELECT c.id, to_char(c.moment, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS') FROM (SELECT h.id, h.moment, "
                "h.empreinte, boutiquier_empreinte(lag(h.empreinte) OVER (PARTITION BY h.ligne ORDER BY "
                "h.id), h.boutique, "
                "h.ligne, "
                "h.sorte, h.libelle, h.quantite, h.prix, h.date, h.type, h.quantite_minimale, h.moment, "
                "h.poste, h.compte) AS attendue FROM boutiquier_historique h WHERE h.boutique = $1) c WHERE "
                "c.empreinte IS DISTINCT FROM c.attendue ORDER BY c.id LIMIT 1"),
            {shopId});
        if (broken.rows() > 0) {
            result.integrity.whole = false;
            result.integrity.brokenFrom = broken.integer(0, 0);
            const std::string_view moment = broken.text(0, 1);
            result.integrity.brokenMoment =
                QString::fromUtf8(moment.data(), static_cast<qsizetype>(moment.size()));
        }
        // The last row of a line's chain removed leaves the chain whole: a deletion the server noted
        // since the history began whose row is gone says it.
        const ServerResult removed = connection.query(
            "SELECT r.id FROM boutiquier_retraits r WHERE r.boutique = $1 AND r.id IS NOT NULL AND "
            "r.ecriture >= "
            "(SELECT min(ecriture) FROM boutiquier_historique_debut) AND NOT EXISTS (SELECT 1 FROM "
            "boutiquier_historique h WHERE h.boutique = r.boutique AND h.ligne = r.id AND h.sorte = "
            "'suppression') "
            "ORDER BY r.ecriture LIMIT 1",
            {shopId});
        if (removed.rows() > 0) {
            result.integrity.whole = false;
            result.integrity.deletionRemovedOf = removed.integer(0, 0);
        }
        return result;
    });
}
} // namespace ServerHistory
