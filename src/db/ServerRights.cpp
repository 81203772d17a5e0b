#include "db/ServerRights.h"

#include "core/LogLine.h"
#include "db/ServerConnection.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <memory>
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

// The functions an owner's connection made again (an upgrade: CREATE OR REPLACE runs a function
// with its caller's rights again), given back to the owner role as the step gives them.
constexpr const char* kFunctionsBackToOwner =
    "DO $$ DECLARE r record; BEGIN\n"
    "  FOR r IN SELECT p.oid::regprocedure AS f FROM pg_proc p WHERE p.pronamespace = "
    "current_schema()::regnamespace AND p.proname LIKE 'boutiquier\\_%' AND (NOT p.prosecdef OR "
    "p.proowner <> 'boutiquier_proprietaire'::regrole) LOOP\n"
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

// The owner's login account, its name and its verifier bound (set_config) and read back in the
// block: CREATE ROLE takes no parameter, so the block writes it with format(), the name quoted
// (%I) and the verifier a quoted literal (%L) on the server's side. A step made at the same time
// that made the account first leaves it to this one as found.
constexpr const char* kOwnerAccount =
    "DO $$ DECLARE account name := current_setting('boutiquier.compte'); BEGIN\n"
    "  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = account) AND "
    "current_setting('boutiquier.verificateur') <> '' THEN\n"
    "    BEGIN\n"
    "      EXECUTE format('CREATE ROLE %I LOGIN CREATEROLE PASSWORD %L', account, "
    "current_setting('boutiquier.verificateur'));\n"
    "    EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;\n"
    "    END;\n"
    "  END IF;\n"
    "  IF NOT pg_has_role(account, 'boutiquier_proprietaire', 'MEMBER') THEN\n"
    "    EXECUTE format('GRANT boutiquier_proprietaire TO %I', account);\n"
    "  END IF;\n"
    "  IF NOT pg_has_role(account, 'boutiquier_caisses', 'MEMBER WITH ADMIN OPTION') THEN\n"
    "    EXECUTE format('GRANT boutiquier_caisses TO %I WITH ADMIN OPTION', account);\n"
    "  END IF;\n"
    "END $$";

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
void giveToOwner(ServerConnection& connection) {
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
    connection.execute("CREATE POLICY boutiquier_poste_du_compte ON boutiquier_postes TO boutiquier_caisses "
                       "USING (compte = current_user) WITH CHECK (compte = current_user)");
    for (const ShopTable& table : kShopTables) {
        connection.execute(std::string("ALTER TABLE ") + table.name + " ENABLE ROW LEVEL SECURITY");
        connection.execute(std::string("DROP POLICY IF EXISTS boutiquier_boutiques_permises ON ") +
                           table.name);
        connection.execute(policyFor(table));
    }
}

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
        giveToOwner(connection);
    });
}

void keepFunctionsWithOwner(ServerConnection& connection) {
    connection.execute(kFunctionsBackToOwner);
}

AccountRights rightsOf(ServerConnection& connection) {
    const ServerResult found = connection.query(
        "SELECT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) OR coalesce((SELECT "
        "pg_has_role(current_user, c.relowner, 'USAGE') FROM pg_class c WHERE c.oid = "
        "to_regclass('boutiquier_lignes')), true), EXISTS (SELECT 1 FROM pg_class c JOIN pg_roles r ON r.oid "
        "= c.relowner WHERE c.oid = to_regclass('boutiquier_lignes') AND r.rolname = "
        "'boutiquier_proprietaire'), NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) AND "
        "coalesce(pg_has_role(current_user, to_regrole('boutiquier_proprietaire'), 'USAGE'), false)");
    const bool prepared = found.text(0, 1) == "t";
    return {found.text(0, 0) == "t", prepared, prepared && found.text(0, 2) == "t"};
}

void refuseOwnerAccountName(const QString& account) {
    if (account.isEmpty() || account == QLatin1String(kOwnerRole) || account == QLatin1String(kTillsRole))
        throw ServerError(QCoreApplication::translate("ServerRights",
                                                      "« %1 » ne peut pas être le nom du compte du "
                                                      "propriétaire : choisissez-en un autre avec "
                                                      "--compte-proprietaire")
                              .arg(account)
                              .toStdString(),
                          "22023");
}

bool accountExists(ServerConnection& connection, const QString& account) {
    refuseOwnerAccountName(account);
    return connection.query("SELECT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = $1)", {account})
               .text(0, 0) == "t";
}

std::string passwordVerifier(ServerConnection& connection, const QString& account, const QString& password) {
    const QByteArray secret = password.toUtf8(), user = account.toUtf8();
    const std::unique_ptr<char, decltype(&PQfreemem)> verifier(
        PQencryptPasswordConn(connection.handle(), secret.constData(), user.constData(), "scram-sha-256"),
        &PQfreemem);
    if (!verifier) {
        logLine(QStringLiteral("🔌 Mot de passe non chiffré (libpq) : ") +
                QString::fromUtf8(PQerrorMessage(connection.handle())).trimmed());
        throw ServerError(
            QCoreApplication::translate("ServerRights", "le mot de passe n’a pas pu être chiffré")
                .toStdString());
    }
    return verifier.get();
}

bool ensureOwnerAccount(ServerConnection& connection, const QString& account, const std::string& verifier) {
    return inTransaction(connection, [&] {
        connection.execute("SET LOCAL client_min_messages = warning");
        connection.execute("SELECT set_config('boutiquier.compte', $1, true), "
                           "set_config('boutiquier.verificateur', $2, true)",
                           {account, QString::fromStdString(verifier)});
        const bool made = !accountExists(connection, account);
        connection.execute(kOwnerAccount);
        return made;
    });
}

QString notGivenText(const QString& shopName) {
    return QCoreApplication::translate("ServerRights",
                                       "la boutique « %1 » n’est pas donnée au compte de ce poste sur le "
                                       "serveur : le compte du propriétaire la lui donne dans « Postes et "
                                       "droits »")
        .arg(shopName);
}

ServerError shopNotGivenError(const QString& shopName) {
    return ServerError(notGivenText(shopName).toStdString(), "42501");
}

bool shopGiven(ServerConnection& connection, const QString& shopId) {
    return shopsNotGiven(connection, {shopId}).empty();
}

void refuseShopNotGiven(ServerConnection& connection, const QString& shopId, const QString& shopName) {
    if (!shopsNotGiven(connection, {shopId}).empty())
        throw shopNotGivenError(shopName);
}

std::vector<QString> shopsNotGiven(ServerConnection& connection, const std::vector<QString>& shopIds) {
    if (connection.ownerRights || shopIds.empty())
        return {};
    // Before the administrator's step there is no access table: every shop is every account's.
    return connection
        .query("SELECT s FROM unnest($1::text[]) s WHERE to_regclass('boutiquier_acces') IS NOT NULL AND "
               "NOT EXISTS (SELECT 1 FROM boutiquier_acces WHERE caisse = current_user AND boutique IN (s, "
               "'*'))",
               {serverTextArray(shopIds)})
        .texts(0);
}

QString ownerRightsText() {
    return QCoreApplication::translate(
        "ServerRights",
        "⚠️ Ce poste se connecte au serveur avec les droits de son propriétaire : il peut changer ou "
        "vider les tables de toutes les boutiques. Donnez-lui un compte de caisse : « boutiquier "
        "--preparer-serveur » prépare le serveur, puis le compte du gérant fait les comptes des caisses "
        "dans « Postes et droits ».");
}
} // namespace ServerRights
