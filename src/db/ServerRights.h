#pragma once

#include "db/ServerConnection.h"

#include <QString>

#include <string>
#include <vector>

class ServerConnection;

// Who may do what on a server's tables. An administrator's step (`boutiquier --preparer-serveur`)
// gives the tables, their triggers and their functions to an owner role that logs in nowhere, and
// makes a role for the tills: a till's account, a member of it, reads and writes the lines of the
// shops it is given (the table "boutiquier_acces": an account and a shop's id, or "*" for every
// shop), reads the sums and the history, and can neither change the tables, turn a trigger off,
// empty a table, nor write the history itself: the triggers write it with the owner's rights.
// Row-level security keeps a till to its shops.
namespace ServerRights {
inline constexpr const char* kOwnerRole = "boutiquier_proprietaire";
inline constexpr const char* kTillsRole = "boutiquier_caisses";
inline constexpr const char* kAccessTable = "boutiquier_acces";
// The channel on which a change of the shops given to an account, or of the account itself, is
// announced: the account's name (a trigger on "boutiquier_acces", and the owner's page), "*" for a
// change that concerns every till (a shop removed from the server).
inline constexpr const char* kAccessChannel = "boutiquier_acces";

// The administrator's step, on a connection with the rights to make roles and to give tables away
// (a superuser, or the database's owner with CREATEROLE), once the tables are made or brought up to
// date (prepareServerForTills): the tables given to the owner role, the tills' role made and
// given its rights, each shop's rows kept to the tills given the shop. Made again, it changes
// nothing that is in place (after an upgrade: the new tables and functions are given too).
void prepare(ServerConnection& connection);
// On a prepared database, after the owner's connection brought the triggers' functions up to date:
// those it made again run with the owner role's rights once more (else a till's write would be
// refused where a trigger notes it). Changes nothing when they do already.
void keepFunctionsWithOwner(ServerConnection& connection);
// Inside the caller's transaction: every table and function of the program given to the owner role,
// the tills' rights on them and each shop's rows kept to its tills (the part of `prepare` that a
// table made later needs too: an owner's connection that made one on a prepared database).
void giveToOwner(ServerConnection& connection);
// What the account of `connection` is on this database, asked in one statement.
struct AccountRights {
    // More than a till's rights: a superuser, or a member of the role that owns the lines (every
    // account, on a database the step was not made on).
    bool owner = false;
    // The administrator's step was made on this database (the lines belong to the owner role).
    bool prepared = false;
    // The shop owner's login account the step makes: a member of the owner role, no superuser. It
    // administers the tills ("Postes et droits"); a till's window need not warn of its rights.
    bool ownersAccount = false;
};
AccountRights rightsOf(ServerConnection& connection);

// The shop owner's login account, which gives the tills their accounts and shops from the window.
// Throws ServerError (22023, French) for a name the account cannot take (empty, or one of the
// program's two roles).
void refuseOwnerAccountName(const QString& account);
// Whether the server has a role named `account` (refuseOwnerAccountName first).
bool accountExists(ServerConnection& connection, const QString& account);
// The SCRAM-SHA-256 verifier of `password` for `account`, made by libpq on this side: the server
// never receives the password itself.
std::string passwordVerifier(ServerConnection& connection, const QString& account, const QString& password);
// After prepare(): makes `account` when the server has none by that name (LOGIN CREATEROLE, the
// password whose verifier is `verifier`), then makes sure, whether it was made or found, that it
// is a member of the owner role (the tables and "boutiquier_acces" are then its own) and of the
// tills' role WITH ADMIN OPTION (it may make a till's account a member). An account found is
// otherwise kept as it is (its password too). Gives whether it was made.
bool ensureOwnerAccount(ServerConnection& connection, const QString& account, const std::string& verifier);
// What a till's window says when its account has the owner's rights (French).
QString ownerRightsText();
// Throws ServerError (42501, French: what the administrator does) when the account of `connection`
// is a till's and the shop `shopId` is not given to it: its rows are out of its sight, so its lists
// would read empty and its writes be refused. Asked of the server each time (the administrator may
// give the shop meanwhile).
void refuseShopNotGiven(ServerConnection& connection, const QString& shopId, const QString& shopName);
// The shops of `shopIds` not given to the till's account of `connection` (none for an account with
// the owner's rights), asked in one statement.
std::vector<QString> shopsNotGiven(ServerConnection& connection, const std::vector<QString>& shopIds);
// The refusal refuseShopNotGiven throws for the shop named `shopName`.
ServerError shopNotGivenError(const QString& shopName);
// Whether the shop `shopId` is given to the account of `connection` (always, for the owner's).
bool shopGiven(ServerConnection& connection, const QString& shopId);
// What a till's window says of a shop its account is not given (French).
QString notGivenText(const QString& shopName);
} // namespace ServerRights

// A till's write the server did not take because the shop is not (or no longer) given to its
// account: it stays waiting on the till, sent once the shop is given again.
class ShopWithheldError final : public ServerError {
  public:
    using ServerError::ServerError;
};

namespace ServerRights {} // namespace ServerRights
