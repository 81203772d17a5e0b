#include "db/ServerAccounts.h"

#include "core/LogLine.h"
#include "db/ServerConnection.h"
#include "db/ServerDirectory.h"
#include "db/ServerRights.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {
QString text(const char* source) {
    return QCoreApplication::translate("ServerAccounts", source);
}

QString fromResult(const ServerResult& found, int row, int column) {
    const std::string_view value = found.text(row, column);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

[[noreturn]] void ownerOnly() {
    throw ServerError(
        text(QT_TRANSLATE_NOOP("ServerAccounts", "Seul le compte du propriétaire administre les postes"))
            .toStdString(),
        "42501");
}

// The database was not prepared for tills (the tills' role is not there).
[[noreturn]] void notPrepared() {
    throw ServerError(
        text(QT_TRANSLATE_NOOP("ServerAccounts",
                               "ce serveur n’est pas encore préparé pour les caisses : son "
                               "administrateur lance une fois « boutiquier --preparer-serveur »"))
            .toStdString(),
        "42704");
}

void requireOwner(ServerConnection& connection) {
    if (!connection.ownerRights)
        ownerOnly();
    if (connection.query("SELECT to_regrole($1) IS NULL", {QString::fromLatin1(ServerRights::kTillsRole)})
            .text(0, 0) == "t")
        notPrepared();
}

// Whether `name` is a till's account: a member of the tills' role without the owner's rights.
bool isTillAccount(ServerConnection& connection, const QString& name) {
    return connection
               .query("SELECT EXISTS (SELECT 1 FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid "
                      "WHERE r.rolname = $1 AND m.roleid = to_regrole($2) AND NOT r.rolsuper AND NOT "
                      "pg_has_role(r.oid, $3, 'MEMBER'))",
                      {name, QString::fromLatin1(ServerRights::kTillsRole),
                       QString::fromLatin1(ServerRights::kOwnerRole)})
               .text(0, 0) == "t";
}

void requireTillAccount(ServerConnection& connection, const QString& name) {
    requireOwner(connection);
    if (!isTillAccount(connection, name))
        throw ServerError(
            text(QT_TRANSLATE_NOOP("ServerAccounts", "« %1 » n’est pas un compte de caisse de ce serveur"))
                .arg(name)
                .toStdString(),
            "42704");
}

// What libpq gives, freed with the object.
struct LibpqText {
    char* value = nullptr;
    ~LibpqText() {
        if (value)
            PQfreemem(value);
    }
};

std::string quotedIdentifier(ServerConnection& connection, const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    LibpqText quoted{
        PQescapeIdentifier(connection.handle(), utf8.constData(), static_cast<size_t>(utf8.size()))};
    if (!quoted.value)
        throw ServerError(QString::fromUtf8(PQerrorMessage(connection.handle())).toStdString());
    return quoted.value;
}

std::string quotedLiteral(ServerConnection& connection, const char* value) {
    LibpqText quoted{PQescapeLiteral(connection.handle(), value, std::strlen(value))};
    if (!quoted.value)
        throw ServerError(QString::fromUtf8(PQerrorMessage(connection.handle())).toStdString());
    return quoted.value;
}

// A refusal of the server for want of rights, said for what the page was doing.
template <typename Work> auto refusedFor(const char* what, Work&& work) {
    try {
        return work();
    } catch (const ServerError& failure) {
        if (failure.sqlState() != "42501")
            throw;
        throw ServerError(text(what).arg(QString::fromUtf8(failure.what())).toStdString(), "42501");
    }
}

// Tells the tills of `name` that their rights changed (in the caller's transaction: said once it is
// committed).
void announce(ServerConnection& connection, const QString& name) {
    connection.execute("SELECT pg_notify($1, $2)", {QString::fromLatin1(ServerRights::kAccessChannel), name});
}
} // namespace

namespace ServerAccounts {
QString nameRefusal(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[a-z][a-z0-9_]{0,62}$"));
    if (name.isEmpty())
        return text(QT_TRANSLATE_NOOP("ServerAccounts", "Donnez un nom au compte."));
    if (!plain.match(name).hasMatch())
        return text(QT_TRANSLATE_NOOP("ServerAccounts",
                                      "Le nom d’un compte s’écrit en minuscules sans accent : une lettre, "
                                      "puis des lettres, des chiffres ou « _ » (63 au plus), par exemple "
                                      "« caisse_nord »."));
    if (name.startsWith(QLatin1String("pg_")) || name.startsWith(QLatin1String("boutiquier_")))
        return text(QT_TRANSLATE_NOOP("ServerAccounts",
                                      "Les noms qui commencent par « pg_ » ou « boutiquier_ » sont gardés "
                                      "par le serveur et le programme : choisissez-en un autre."));
    return {};
}

QString passwordRefusal(const QString& password) {
    if (password.size() < 8)
        return text(QT_TRANSLATE_NOOP("ServerAccounts", "Le mot de passe a au moins 8 caractères."));
    return {};
}

std::vector<Account> accounts(ServerConnection& connection) {
    requireOwner(connection);
    const ServerResult roles = connection.query(
        "SELECT r.rolname, r.rolcanlogin FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid WHERE "
        "m.roleid = to_regrole($1) AND NOT r.rolsuper AND NOT pg_has_role(r.oid, $2, 'MEMBER') ORDER BY "
        "r.rolname",
        {QString::fromLatin1(ServerRights::kTillsRole), QString::fromLatin1(ServerRights::kOwnerRole)});
    std::vector<Account> list;
    std::map<QString, std::size_t> byName;
    for (int row = 0; row < roles.rows(); ++row) {
        byName[fromResult(roles, row, 0)] = list.size();
        list.push_back({fromResult(roles, row, 0), roles.text(row, 1) == "t", {}, {}});
    }
    const ServerResult given = connection.query(
        "SELECT caisse::text, boutique FROM boutiquier_acces ORDER BY caisse, boutique = '*' "
        "DESC, boutique");
    for (int row = 0; row < given.rows(); ++row)
        if (const auto found = byName.find(fromResult(given, row, 0)); found != byName.end())
            list[found->second].shops.push_back(fromResult(given, row, 1));
    // A server whose step is older than the tills' reports has none to show.
    if (connection.query("SELECT to_regclass('boutiquier_postes') IS NOT NULL").text(0, 0) == "t") {
        const ServerResult reports = connection.query(
            "SELECT compte::text, poste, boutique, extract(epoch FROM synchronise_le)::bigint, en_attente, "
            "a_verifier FROM boutiquier_postes ORDER BY compte, poste, boutique");
        for (int row = 0; row < reports.rows(); ++row)
            if (const auto found = byName.find(fromResult(reports, row, 0)); found != byName.end())
                list[found->second].tills.push_back({fromResult(reports, row, 1), fromResult(reports, row, 2),
                                                     reports.integer(row, 3), reports.integer(row, 4),
                                                     reports.integer(row, 5)});
    }
    return list;
}

void makeAccount(ServerConnection& connection, const QString& name, const QString& password) {
    if (const QString refusal = nameRefusal(name); !refusal.isEmpty())
        throw ServerError(refusal.toStdString(), "22023");
    if (const QString refusal = passwordRefusal(password); !refusal.isEmpty())
        throw ServerError(refusal.toStdString(), "22023");
    requireOwner(connection);
    if (connection.query("SELECT to_regrole($1) IS NOT NULL", {name}).text(0, 0) == "t")
        throw ServerError(
            text(QT_TRANSLATE_NOOP("ServerAccounts", "le compte « %1 » existe déjà sur ce serveur"))
                .arg(name)
                .toStdString(),
            "42710");
    // The verifier is made here: the password itself never reaches the server, nor its log. The
    // owner's account administers the account it makes: it may end its sessions when it stops it.
    const QByteArray user = name.toUtf8(), secret = password.toUtf8();
    LibpqText verifier{
        PQencryptPasswordConn(connection.handle(), secret.constData(), user.constData(), "scram-sha-256")};
    if (!verifier.value)
        throw ServerError(
            text(QT_TRANSLATE_NOOP("ServerAccounts", "le mot de passe n’a pas pu être chiffré : %1"))
                .arg(QString::fromUtf8(PQerrorMessage(connection.handle())).simplified())
                .toStdString());
    const std::string statement = "CREATE ROLE " + quotedIdentifier(connection, name) + " LOGIN PASSWORD " +
                                  quotedLiteral(connection, verifier.value) + " IN ROLE " +
                                  ServerRights::kTillsRole + " ADMIN CURRENT_USER";
    refusedFor(QT_TRANSLATE_NOOP("ServerAccounts", "ce compte ne peut pas créer de comptes : %1 — "
                                                   "l’administrateur du serveur lui en donne le droit avec "
                                                   "« boutiquier --preparer-serveur »"),
               [&] {
                   try {
                       connection.execute(statement);
                   } catch (const ServerError& failure) {
                       if (failure.sqlState() == "42710")
                           throw ServerError(
                               text(QT_TRANSLATE_NOOP("ServerAccounts",
                                                      "le compte « %1 » existe déjà sur ce serveur"))
                                   .arg(name)
                                   .toStdString(),
                               "42710");
                       throw;
                   }
               });
    logLine(QStringLiteral("👤 Compte de caisse créé sur le serveur : ") + name);
}

void giveShop(ServerConnection& connection, const QString& name, const QString& shopId) {
    requireTillAccount(connection, name);
    refusedFor(QT_TRANSLATE_NOOP("ServerAccounts", "ce compte ne peut pas donner de boutique : %1"), [&] {
        // Announced by the table's trigger too (a row written in psql); said here as well for a
        // database whose step is older than the trigger (the server sends one of the two).
        inTransaction(connection, [&] {
            connection.execute(
                "INSERT INTO boutiquier_acces (caisse, boutique) VALUES ($1, $2) ON CONFLICT DO "
                "NOTHING",
                {name, shopId});
            announce(connection, name);
        });
    });
    logLine(QStringLiteral("🔑 Boutique %1 donnée au compte %2").arg(shopId, name));
}

void withdrawShop(ServerConnection& connection, const QString& name, const QString& shopId) {
    requireTillAccount(connection, name);
    refusedFor(QT_TRANSLATE_NOOP("ServerAccounts", "ce compte ne peut pas retirer de boutique : %1"), [&] {
        inTransaction(connection, [&] {
            connection.execute("DELETE FROM boutiquier_acces WHERE caisse = $1 AND boutique = $2",
                               {name, shopId});
            announce(connection, name);
        });
    });
    logLine(QStringLiteral("🔑 Boutique %1 retirée au compte %2").arg(shopId, name));
}

int setCanLogIn(ServerConnection& connection, const QString& name, bool canLogIn) {
    requireTillAccount(connection, name);
    refusedFor(QT_TRANSLATE_NOOP("ServerAccounts", "ce compte ne peut pas changer les comptes : %1"), [&] {
        inTransaction(connection, [&] {
            connection.execute("ALTER ROLE " + quotedIdentifier(connection, name) +
                               (canLogIn ? " LOGIN" : " NOLOGIN"));
            announce(connection, name);
        });
    });
    int ended = 0;
    if (!canLogIn) {
        // Its open sessions go too, when this account may end them (a member of that role, or of
        // pg_signal_backend); otherwise they end when its tills next connect.
        const ServerResult found =
            connection.query("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
                             "WHERE usename = $1 "
                             "AND (pg_has_role(current_user, usename, 'MEMBER') OR pg_has_role(current_user, "
                             "'pg_signal_backend', 'MEMBER'))",
                             {name});
        ended = static_cast<int>(found.integer(0, 0));
    }
    logLine(QStringLiteral("👤 Compte %1 %2 (%3 sessions fermées)")
                .arg(name, canLogIn ? QStringLiteral("réactivé") : QStringLiteral("désactivé"))
                .arg(ended));
    return ended;
}
} // namespace ServerAccounts

namespace ServerAccounts {
void removeShop(ServerConnection& connection, const QString& shopId) {
    requireOwner(connection);
    inTransaction(connection, [&] {
        ServerDirectory::markRemoved(connection, shopId);
        announce(connection, QString::fromLatin1(kEveryShop));
    });
    logLine(QStringLiteral("🗑️ Boutique %1 supprimée du serveur").arg(shopId));
}
} // namespace ServerAccounts
