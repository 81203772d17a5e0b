#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class ServerConnection;

// The tills' accounts of a server, as the owner's account sees and changes them ("Postes et
// droits"): the roles that are members of the tills' role and have not the owner's rights, whether
// each may log in, the shops it is given (the table "boutiquier_acces") and what each of its tills
// last said of its copies (the table "boutiquier_postes"). Server worker thread; every failure is a
// ServerError in French.
//
// A password never crosses the link in clear: it is turned into its SCRAM verifier on this side.
// Names are quoted by libpq, never spliced.
namespace ServerAccounts {
// What a till said of its copy of one shop.
struct TillReport {
    QString till; // "Nom de ce poste"
    QString shopId;
    std::int64_t syncedAt = 0; // seconds since 1970 (UTC)
    std::int64_t waiting = 0;
    std::int64_t toReview = 0;

    bool operator==(const TillReport&) const = default;
};

struct Account {
    QString name;
    bool canLogIn = false;
    std::vector<QString> shops; // the shops' ids given to it, "*" for every shop
    std::vector<TillReport> tills;

    bool operator==(const Account&) const = default;
};

// The shop id that gives every shop.
inline constexpr const char* kEveryShop = "*";

// Why `name` cannot be a till's account (French), empty when it can: a plain lower-case name (a
// letter, then letters, digits or "_", at most 63), not one the server keeps for itself.
QString nameRefusal(const QString& name);
// Why `password` cannot be a till's account's (French), empty when it can.
QString passwordRefusal(const QString& password);

// The tills' accounts, by name. Throws when the account of `connection` has not the owner's rights.
std::vector<Account> accounts(ServerConnection& connection);
// Makes the till's account `name`, able to log in with `password`, a member of the tills' role and
// given no shop yet.
void makeAccount(ServerConnection& connection, const QString& name, const QString& password);
// Gives `shopId` (or kEveryShop) to the till's account `name`, or takes it back; its tills are told
// at once (the trigger on "boutiquier_acces").
void giveShop(ServerConnection& connection, const QString& name, const QString& shopId);
void withdrawShop(ServerConnection& connection, const QString& name, const QString& shopId);
// Lets the till's account log in again, or stops it: its sessions are ended too when the owner's
// account may end them. Gives the number of sessions ended. Its tills are told.
int setCanLogIn(ServerConnection& connection, const QString& name, bool canLogIn);
// Marks the shop `shopId` removed from the server (ServerDirectory::markRemoved: its lines stay, new
// ones are refused) and tells every till at once.
void removeShop(ServerConnection& connection, const QString& shopId);
} // namespace ServerAccounts
