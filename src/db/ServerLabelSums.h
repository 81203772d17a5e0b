#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class ServerConnection;

// Each label's stock and line count in every server shop, kept in the table "boutiquier_sommes"
// beside the lines, so that "Articles" and the critical page of a server shop read a row per label
// instead of every line.
//
// The server keeps the table itself, in statement triggers that run inside every write's own
// transaction, whoever writes (this program, an older version of it, psql, a script). The stock is
// kept as `numeric`, so no write can overflow it; the row a label shows (its largest minimum and the
// line carrying it) is found through a small index of the lines whose minimum is not 0 and the
// count of those at 0, kept with the stock.
//
// Tills of the former schema version live with the table (their writes keep it right, through the
// server's triggers), so it does not change the schema's version: every till makes sure it is there
// when it connects.
namespace ServerLabelSums {
inline constexpr const char* kTable = "boutiquier_sommes";

// Inside the schema's transaction, under its lock: makes the table, its function, index and
// triggers when one is missing, disabled or not ours, and then fills the table again from the
// lines. Returns whether it filled the table again.
bool ensure(ServerConnection& connection);

// Which shops a per-label statement reads: the one shop $1, or every shop of the text array $1 (the
// company view: each shop's rows together, their shop in the column "boutique").
enum class Shops { One, Many };
// A shop's whole per-label list, every label or the critical ones alone, newest first: the same rows
// and columns as the grouped read of the shop's lines. For many shops, the same rows shop by shop.
std::string perLabelStatement(bool criticalOnly, Shops shops = Shops::One);

// Every label of shop `shopId`, once each, from the table alone (a row per label, not the lines).
std::vector<QString> labelsOf(ServerConnection& connection, const QString& shopId);

// `sum` as a quantity: past the 64-bit range a label shows as out of range, as the shop's file gives
// it.
std::string sumInRange(std::string_view sum);
} // namespace ServerLabelSums
