#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class ServerConnection;

// What a server knows of the company's shops and of the tills that keep them, beside their lines:
// each shop's name and town (the table "boutiquier_boutiques", written when a shop is made on the
// server or moved to it, renamed or removed, so that every till reads the same names and a new till
// finds the shops it may join), and what each till last said of its copy of a shop (the table
// "boutiquier_postes": when it last synced, how many writes it still has to send or to review).
//
// A shop removed from the server keeps its lines and its row, marked removed: the server refuses
// any further line of it, so that a till still holding it keeps its writes to review instead of
// losing them.
//
// Like the label sums, tills of the former version live with these tables, so the schema's version
// does not change: every connection with the owner's rights makes sure they are there.
namespace ServerDirectory {
inline constexpr const char* kShopsTable = "boutiquier_boutiques";
inline constexpr const char* kTillsTable = "boutiquier_postes";

// Inside the schema's transaction, under its lock: makes the tables, the function and the triggers
// when one is missing, disabled or not ours. Returns whether it made any.
bool ensure(ServerConnection& connection);

// One shop of the server, as the account of the connection may see it.
struct Shop {
    QString id;
    QString nom; // empty for a shop whose lines are older than the directory and never named since
    QString ville;
    std::int64_t lines = 0;
    // The date of its newest line as the server keeps dates ("2024-05-17T14:03:00"); empty when it
    // has none.
    QString newestLineDate;
    bool removed = false;

    bool operator==(const Shop&) const = default;
};

// The shops the account may open, by name: those of the directory and those whose lines are older
// than it. Row-level security keeps a till's account to the shops it is given. Throws ServerError
// (French: what the administrator does) when the server has no directory yet (an older step).
std::vector<Shop> shops(ServerConnection& connection);
std::optional<Shop> find(ServerConnection& connection, const QString& shopId);
// The same without what costs a look at every label's sums: each shop's name, town and whether it
// was removed (`lines` 0, `newestLineDate` empty). For following names and removals.
std::vector<Shop> names(ServerConnection& connection);
std::optional<Shop> nameOf(ServerConnection& connection, const QString& shopId);

// Writes a shop's name and town (made, moved, renamed; a removed shop stays removed).
// Gives whether another shop of the server not removed already bears that name (letter case
// aside): two tills that make a shop of one name at once make two shops, and are told so. A till's
// account that is not given the shop is refused in French (42501).
struct Recorded {
    bool sameNameElsewhere = false;
};
Recorded record(ServerConnection& connection, const QString& shopId, const QString& nom,
                const QString& ville);
// Marks the shop removed: the server refuses its lines from now on (its existing lines stay).
void markRemoved(ServerConnection& connection, const QString& shopId);

// What a till says of its copy of a shop, kept under its account and name.
struct TillReport {
    QString shopId;
    QString till;              // the till's name ("Nom de ce poste")
    std::int64_t waiting = 0;  // writes still to send
    std::int64_t toReview = 0; // writes the server refused, to review on the till
};
void report(ServerConnection& connection, const TillReport& till);
} // namespace ServerDirectory
