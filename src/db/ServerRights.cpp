#include "db/ServerRights.h"

#include "db/ServerConnection.h"

#include <QCoreApplication>

#include <string>

namespace {
// Roles belong to the whole cluster: made once, found again by the next database's step. Two
// steps on two databases at once may both find a role missing (their locks are each database's):
// the second one's is then the first one's.
constexpr const char* kMakeRoles =
    "DO $$ BEGIN\n"
    "  BEGIN\n"
    "    CREATE ROLE boutiquier_proprietaire NOLOGIN;\n"
    "  EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;\n"
    "  END;\n"
    "  BEGIN\n"
    "    CREATE ROLE boutiquier_caisses NOLOGIN;\n"
    "  EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;\n"
    "  END;\n"
    "  IF NOT pg_has_role(current_user, 'boutiquier_proprietaire', 'MEMBER') THEN\n"
    "    EXECUTE format('GRANT boutiquier_proprietaire TO %I', current_user);\n"
    "  END IF;\n"
    "END $$";

// Every table and function of the program in the schema, given to the owner role; the functions
// run with its rights (the triggers write the sums, the changes and the history whoever writes a
// line) on a search path nobody else can put objects in front of. A table's sequences follow it.
constexpr const char* kGiveToOwner =
    "DO $$ DECLARE r record; BEGIN\n"
    "  EXECUTE format('GRANT USAGE, CREATE ON SCHEMA %I TO boutiquier_proprietaire', current_schema());\n"
    "  EXECUTE format('GRANT USAGE ON SCHEMA %I TO boutiquier_caisses', current_schema());\n"
    "  FOR r IN SELECT c.oid::regclass AS t FROM pg_class c WHERE c.relnamespace = "
    "current_schema()::regnamespace AND c.relkind IN ('r', 'p') AND c.relname LIKE 'boutiquier\\_%' LOOP\n"
    "    EXECUTE format('ALTER TABLE %s OWNER TO boutiquier_proprietaire', r.t);\n"
    "    EXECUTE format('REVOKE ALL ON %s FROM PUBLIC', r.t);\n"
    "    EXECUTE format('GRANT SELECT ON %s TO boutiquier_caisses', r.t);\n"
    "  END LOOP;\n"
    "  FOR r IN SELECT p.oid::regprocedure AS f FROM pg_proc p WHERE p.pronamespace = "
    "current_schema()::regnamespace AND p.proname LIKE 'boutiquier\\_%' LOOP\n"
    "    EXECUTE format('ALTER FUNCTION %s OWNER TO boutiquier_proprietaire', r.f);\n"
    "    EXECUTE format('ALTER FUNCTION %s SECURITY DEFINER SET search_path = %I, pg_temp', r.f, "
    "current_schema());\n"
    "  END LOOP;\n"
    "END $$";

// Tells the account a row of "boutiquier_acces" names (both, when a change moves it).
constexpr const char* kAnnounceAccess =
    "CREATE OR REPLACE FUNCTION boutiquier_annoncer_acces() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  IF TG_OP <> 'INSERT' THEN PERFORM pg_notify('boutiquier_acces', OLD.caisse::text); END IF;\n"
    "  IF TG_OP <> 'DELETE' AND (TG_OP = 'INSERT' OR NEW.caisse <> OLD.caisse) THEN\n"
    "    PERFORM pg_notify('boutiquier_acces', NEW.caisse::text);\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END $$";

// The tables that hold a shop's rows, each kept to the tills given that shop. The changes' table
// also holds the rows of a table emptied at once (no shop): every till reads them.
struct ShopTable {
    const char* name;
    bool rowsOfNoShop;
};
constexpr ShopTable kShopTables[] = {
    {"boutiquier_lignes", false},     {"boutiquier_compteurs", false}, {"boutiquier_sommes", false},
    {"boutiquier_historique", false}, {"boutiquier_retraits", true},   {"boutiquier_boutiques", false},
};

std::string policyFor(const ShopTable& table) {
    // The account's shops read once per statement (an uncorrelated subquery), not once per row: a
    // till's read of a million lines costs what the owner's does.
    const std::string given =
        "ARRAY(SELECT a.boutique FROM boutiquier_acces a WHERE a.caisse = current_user)";
    const std::string allowed =
        std::string("(") + table.name + ".boutique = ANY (" + given + ") OR '*' = ANY (" + given + "))";
    const std::string condition =
        table.rowsOfNoShop ? std::string("(") + table.name + ".boutique IS NULL OR " + allowed + ")"
                           : allowed;
    return std::string("CREATE POLICY boutiquier_boutiques_permises ON ") + table.name +
           " TO boutiquier_caisses USING (" + condition + ") WITH CHECK (" + condition + ")";
}
} // namespace

namespace ServerRights {
void prepare(ServerConnection& connection) {
    inTransaction(connection, [&] {
        connection.execute("SELECT pg_advisory_xact_lock(hashtext('boutiquier_schema'))");
        connection.execute("SET LOCAL client_min_messages = warning");
        connection.execute(kMakeRoles);
        connection.execute("CREATE TABLE IF NOT EXISTS boutiquier_acces (caisse name NOT NULL, boutique text "
                           "NOT NULL, PRIMARY KEY (caisse, boutique))");
        // A shop given or taken back is told at once to the tills of that account (their window's
        // band comes or goes): the account's name on a channel of its own.
        connection.execute(kAnnounceAccess);
        connection.execute("DROP TRIGGER IF EXISTS boutiquier_acces_annonce ON boutiquier_acces");
        connection.execute("CREATE TRIGGER boutiquier_acces_annonce AFTER INSERT OR UPDATE OR DELETE ON "
                           "boutiquier_acces FOR EACH ROW EXECUTE FUNCTION boutiquier_annoncer_acces()");
        connection.execute(kGiveToOwner);
        connection.execute("GRANT INSERT, UPDATE, DELETE ON boutiquier_lignes TO boutiquier_caisses");
        connection.execute("GRANT INSERT, UPDATE ON boutiquier_compteurs TO boutiquier_caisses");
        // A till names the shops it is given (an older shop, a rename) and says how its copies stand,
        // under its own account only.
        connection.execute("GRANT INSERT, UPDATE (nom, ville, modifiee_le) ON boutiquier_boutiques TO "
                           "boutiquier_caisses");
        connection.execute("GRANT INSERT, UPDATE ON boutiquier_postes TO boutiquier_caisses");
        connection.execute("ALTER TABLE boutiquier_postes ENABLE ROW LEVEL SECURITY");
        connection.execute("DROP POLICY IF EXISTS boutiquier_poste_du_compte ON boutiquier_postes");
        connection.execute(
            "CREATE POLICY boutiquier_poste_du_compte ON boutiquier_postes TO boutiquier_caisses "
            "USING (compte = current_user) WITH CHECK (compte = current_user)");
        for (const ShopTable& table : kShopTables) {
            connection.execute(std::string("ALTER TABLE ") + table.name + " ENABLE ROW LEVEL SECURITY");
            connection.execute(std::string("DROP POLICY IF EXISTS boutiquier_boutiques_permises ON ") +
                               table.name);
            connection.execute(policyFor(table));
        }
    });
}

AccountRights rightsOf(ServerConnection& connection) {
    const ServerResult found = connection.query(
        "SELECT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) OR coalesce((SELECT "
        "pg_has_role(current_user, c.relowner, 'USAGE') FROM pg_class c WHERE c.oid = "
        "to_regclass('boutiquier_lignes')), true), EXISTS (SELECT 1 FROM pg_class c JOIN pg_roles r ON r.oid "
        "= c.relowner WHERE c.oid = to_regclass('boutiquier_lignes') AND r.rolname = "
        "'boutiquier_proprietaire')");
    return {found.text(0, 0) == "t", found.text(0, 1) == "t"};
}

bool shopGiven(ServerConnection& connection, const QString& shopId) {
    if (connection.ownerRights)
        return true;
    return connection
               .query(
                   "SELECT to_regclass('boutiquier_acces') IS NULL OR EXISTS (SELECT 1 FROM boutiquier_acces "
                   "WHERE caisse = current_user AND boutique IN ($1, '*'))",
                   {shopId})
               .text(0, 0) == "t";
}

QString notGivenText(const QString& shopId) {
    return QCoreApplication::translate("ServerRights",
                                       "la boutique « %1 » n’est pas donnée au compte de ce poste sur le "
                                       "serveur : le compte du propriétaire la lui donne dans « Postes et "
                                       "droits »")
        .arg(shopId);
}

void refuseShopNotGiven(ServerConnection& connection, const QString& shopId) {
    if (!shopGiven(connection, shopId))
        throw ServerError(notGivenText(shopId).toStdString(), "42501");
}

QString ownerRightsText() {
    return QCoreApplication::translate(
        "ServerRights",
        "⚠️ Ce poste se connecte au serveur avec les droits de son propriétaire : il peut changer ou "
        "vider les tables de toutes les boutiques. Donnez-lui un compte de caisse (voir « boutiquier "
        "--preparer-serveur »).");
}
} // namespace ServerRights
