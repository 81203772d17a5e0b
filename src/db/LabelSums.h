#pragma once

#include <cstddef>
#include <string>

class Connection;

// Each label's row of a per-label list (its stock, line count, largest minimum and the line that
// carries it) kept in the shop file beside the lines, in the table "sommes_par_libelle", so that
// "Articles" and the critical page read a row per label instead of every line.
//
// Triggers of the file keep the table up to date inside every write's own transaction, whoever
// writes (this program, another program on the file): they use only SQLite's built-in SQL, so a
// program without this one's functions writes as before. A row whose stock is not a whole number
// (a quantity that is not one, a sum past the 64-bit range) keeps the marker 0.5 and that label is
// summed again from its lines when read, so every row equals the grouped read of the lines.
namespace LabelSums {
inline constexpr const char* kTable = "sommes_par_libelle";

// Inside the open's exclusive transaction: makes the table and its triggers when missing or not
// ours, and fills the table again from the lines when it was missing, its triggers were, or it does
// not count as many lines as the file holds (a file written with the triggers off, by another
// version). Returns whether it filled the table again.
bool ensure(Connection& connection);

// Whether the table, its triggers and the label index are there as this version makes them (a
// file another program made has none): when they are, ensure() has little to do.
bool isInPlace(Connection& connection);
// The label indexes, then ensure(), in the caller's transaction (a file's opening).
void ensureWithIndexes(Connection& connection);
// Builds what a file's opening deferred (ensureWithIndexes), in a transaction of its own or the
// caller's, when the connection says it is still to be built.
void complete(Connection& connection);
// While the sums are built: a row per label among the newest lines, at most `rows` of them, newest
// first, to show labels at once; their figures are not counted yet.
std::string previewStatement(std::size_t rows);

// Before many lines are written at once, in the caller's transaction: the triggers go (a row per
// line costs a look-up of its label's row); ensure() made afterwards, in the same transaction,
// makes them again and fills the table from the lines in one pass.
void setAsideForBulkWrite(Connection& connection);

// The statement of a whole per-label list, every label or the critical ones alone, newest first:
// the same rows and columns as the grouped read of the lines.
std::string perLabelStatement(bool criticalOnly);
} // namespace LabelSums
