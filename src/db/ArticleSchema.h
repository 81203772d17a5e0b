#pragma once

#include "model/Article.h"

#include <array>
#include <cstddef>
#include <string>

// The one description of a shop's table: every statement, the row reader and the restore check
// derive from it.
namespace ArticleSchema {
inline constexpr const char* kTable = "articles";
// The version kept in SQLite's user_version.
inline constexpr int kVersion = 1;

struct Column {
    const char* name;
    const char* definition;
};

// In table order, the names of the record's columns with their definitions.
inline constexpr std::array<Column, kArticleColumnNames.size()> kColumns{{
    {kArticleColumnNames[0], "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {kArticleColumnNames[1], "TEXT NOT NULL"},
    {kArticleColumnNames[2], "INTEGER NOT NULL"},
    {kArticleColumnNames[3], "REAL NOT NULL"},
    {kArticleColumnNames[4], "TEXT NOT NULL"},
    {kArticleColumnNames[5], "INTEGER DEFAULT 0"},
    {kArticleColumnNames[6], "INTEGER DEFAULT 0"},
}};

// Positions in kColumns.
enum Position : std::size_t { Id, Libelle, Quantite, Prix, Date, Type, QuantiteMinimale };

// The index that lets a label be read alone (its sum after a write) without reading the table.
// Made when a file is opened, so files of earlier versions get it too.
inline constexpr const char* kCreateLabelIndex =
    "CREATE INDEX IF NOT EXISTS articles_libelle ON articles (libelle)";

// The lines a transfer wrote in a shop's file (see TransferLines), beside the lines' own table,
// which other programs read and which keeps its three kinds: the line's id and the other shop (its
// id, and its name when the transfer was made). Made when a file is opened.
inline constexpr const char* kTransfersTable = "transferts";
inline constexpr const char* kCreateTransfers = "CREATE TABLE IF NOT EXISTS transferts (ligne INTEGER "
                                                "PRIMARY KEY, boutique TEXT NOT NULL, nom TEXT NOT NULL)";

// The inventory lines (one per label) kept apart, so that a write checks a label against them
// without reading the whole table. Made when a file is opened, as the label index.
inline constexpr const char* kCreateInventoryIndex =
    "CREATE INDEX IF NOT EXISTS articles_inventaire ON articles (libelle) WHERE type = 0";
// The two label indexes taken off while a whole shop is written at once, and made again after.
inline constexpr const char* kDropLabelIndexes[] = {"DROP INDEX IF EXISTS articles_libelle",
                                                    "DROP INDEX IF EXISTS articles_inventaire"};
// What two inventory lines may not share (labelIdentity), kept by each connection in a table of its
// own (TEMP: never in the file, so other programs see the file as it was), up to date through TEMP
// triggers with this connection's writes, and made again when another program changed the file.
inline constexpr const char* kCreateInventoryIdentities[] = {
    "CREATE TEMP TABLE IF NOT EXISTS inventaire_identites (identite TEXT NOT NULL, id INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS temp.inventaire_identites_identite ON inventaire_identites (identite)",
    "CREATE INDEX IF NOT EXISTS temp.inventaire_identites_id ON inventaire_identites (id)",
    "CREATE TEMP TRIGGER IF NOT EXISTS inventaire_ajout AFTER INSERT ON main.articles WHEN new.type = 0 "
    "BEGIN INSERT INTO inventaire_identites (identite, id) VALUES (libelle_identite(new.libelle), new.id); "
    "END",
    "CREATE TEMP TRIGGER IF NOT EXISTS inventaire_retrait AFTER DELETE ON main.articles WHEN old.type = 0 "
    "BEGIN DELETE FROM inventaire_identites WHERE id = old.id; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS inventaire_changement AFTER UPDATE ON main.articles "
    "WHEN old.type = 0 OR new.type = 0 BEGIN DELETE FROM inventaire_identites WHERE id = old.id; "
    "INSERT INTO inventaire_identites (identite, id) SELECT libelle_identite(new.libelle), new.id "
    "WHERE new.type = 0; END",
};
inline constexpr const char* kRefillInventoryIdentities[] = {
    "DELETE FROM temp.inventaire_identites",
    "INSERT INTO temp.inventaire_identites (identite, id) SELECT libelle_identite(libelle), id FROM "
    "main.articles WHERE type = 0",
};
// The inventory lines that share a label's identity.
inline constexpr const char* kInventoryLinesOfIdentity =
    "SELECT a.id, a.libelle FROM temp.inventaire_identites i JOIN main.articles a ON a.id = i.id "
    "WHERE i.identite = libelle_identite(?)";

// The id a label's row is ordered by (a grouped row carries no id of its own).
inline constexpr const char* kOrderIdColumn = "id_ordre";
// A label's row of a per-label list, read from its lines grouped by label. SQLite takes the bare
// columns (price, date, kind, id) from the line that gave the MAX: the first of the label's lines in
// id order carrying its largest minimum. somme_stock is SUM that survives a label past the 64-bit
// range (see Connection). The id the labels are ordered by comes along, so that a label read back
// after a write finds its place among the others.
inline const std::string kLabelRow =
    std::string(
        "libelle, somme_stock(quantite) as quantite, prix, MAX(quantite_minimale) as quantite_minimale, "
        "date, type, id as ") +
    kOrderIdColumn;
// A label's row is critical: its stock at or under its minimum (in a grouped read).
inline constexpr const char* kLabelIsCritical = "somme_stock(quantite) <= MAX(quantite_minimale)";

// The statement that creates the table.
inline std::string createTable() {
    std::string sql = std::string("CREATE TABLE ") + kTable + " (";
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += std::string(kColumns[i].name) + " " + kColumns[i].definition;
    }
    return sql + ")";
}
} // namespace ArticleSchema
