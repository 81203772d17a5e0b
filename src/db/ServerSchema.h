#pragma once

// The tables of server shops, in one PostgreSQL database shared by every till: the lines of every
// shop in one table with a shop column, the last id given in each shop, and the schema's version.
namespace ServerSchema {
// The version kept in the database; a program finding a lower one upgrades it, a higher one is
// refused (a newer program made it).
inline constexpr int kVersion = 1;
inline constexpr const char* kLinesTable = "boutiquier_lignes";
// The channel a write is announced on, with "<shop>:<id>".
inline constexpr const char* kChannel = "boutiquier_lignes";

// In order, on a database of version 0 (empty).
inline constexpr const char* kCreateVersion1[] = {
    "CREATE TABLE IF NOT EXISTS boutiquier_schema (version integer NOT NULL)",
    "CREATE TABLE IF NOT EXISTS boutiquier_lignes ("
    " boutique text NOT NULL,"
    " id bigint NOT NULL,"
    " libelle text NOT NULL,"
    " quantite bigint NOT NULL,"
    " prix double precision NOT NULL,"
    " date text NOT NULL,"
    " type bigint DEFAULT 0,"
    " quantite_minimale bigint DEFAULT 0,"
    " cle text,"
    " PRIMARY KEY (boutique, id))",
    // A save sent twice (its answer lost) finds its line by its key.
    "CREATE UNIQUE INDEX IF NOT EXISTS boutiquier_lignes_cle ON boutiquier_lignes (boutique, cle)",
    // The lists of one kind, newest first; a label's lines (its sum after a write).
    "CREATE INDEX IF NOT EXISTS boutiquier_lignes_type ON boutiquier_lignes (boutique, type, id)",
    "CREATE INDEX IF NOT EXISTS boutiquier_lignes_libelle ON boutiquier_lignes (boutique, libelle, id)",
    // Ids are never given twice in a shop, even after a deletion (as in a shop's file).
    "CREATE TABLE IF NOT EXISTS boutiquier_compteurs (boutique text PRIMARY KEY, dernier_id bigint NOT NULL)",
};
} // namespace ServerSchema
