#pragma once

// The tables of server shops, in one PostgreSQL database shared by every till: the lines of every
// shop in one table with a shop column, the last id given in each shop, and the schema's version.
namespace ServerSchema {
// The version kept in the database; a program finding a lower one upgrades it, a higher one is
// refused (a newer program made it).
inline constexpr int kVersion = 2;
inline constexpr const char* kLinesTable = "boutiquier_lignes";
// The channel every change of the lines is announced on (see kCreateVersion2).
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

// Version 2: the server itself announces every change of the lines, whoever makes it (this program,
// psql, a script), once the change is committed: for each line, a JSON text with the shop, the line
// and the labels whose sums moved ({"boutique":…,"id":…,"libelles":[…]}); for a statement changing
// more than 100 lines, or a line whose text would not fit, one text per shop
// ({"boutique":…,"tout":true}); for TRUNCATE, {"tout":true}: every shop.
inline constexpr const char* kCreateVersion2[] = {
    "CREATE OR REPLACE FUNCTION boutiquier_annoncer() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "DECLARE\n"
    "  nombre bigint;\n"
    "  annonce text;\n"
    "BEGIN\n"
    "  IF TG_OP = 'TRUNCATE' THEN\n"
    "    PERFORM pg_notify('boutiquier_lignes', '{\"tout\": true}');\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP = 'DELETE' THEN\n"
    "    SELECT count(*) INTO nombre FROM (SELECT 1 FROM anciennes LIMIT 101) l;\n"
    "  ELSE\n"
    "    SELECT count(*) INTO nombre FROM (SELECT 1 FROM nouvelles LIMIT 101) l;\n"
    "  END IF;\n"
    "  IF nombre > 100 THEN\n"
    "    IF TG_OP = 'DELETE' THEN\n"
    "      FOR annonce IN SELECT DISTINCT json_build_object('boutique', boutique, 'tout', true)::text\n"
    "                     FROM anciennes LOOP\n"
    "        PERFORM pg_notify('boutiquier_lignes', annonce);\n"
    "      END LOOP;\n"
    "    ELSE\n"
    "      FOR annonce IN SELECT DISTINCT json_build_object('boutique', boutique, 'tout', true)::text\n"
    "                     FROM nouvelles LOOP\n"
    "        PERFORM pg_notify('boutiquier_lignes', annonce);\n"
    "      END LOOP;\n"
    "    END IF;\n"
    "    RETURN NULL;\n"
    "  END IF;\n"
    "  IF TG_OP = 'INSERT' THEN\n"
    "    FOR annonce IN SELECT json_build_object('boutique', boutique, 'id', id,\n"
    "                            'libelles', json_build_array(libelle))::text FROM nouvelles LOOP\n"
    "      PERFORM boutiquier_envoyer(annonce);\n"
    "    END LOOP;\n"
    "  ELSIF TG_OP = 'DELETE' THEN\n"
    "    FOR annonce IN SELECT json_build_object('boutique', boutique, 'id', id,\n"
    "                            'libelles', json_build_array(libelle))::text FROM anciennes LOOP\n"
    "      PERFORM boutiquier_envoyer(annonce);\n"
    "    END LOOP;\n"
    "  ELSE\n"
    "    FOR annonce IN SELECT json_build_object('boutique', coalesce(n.boutique, a.boutique),\n"
    "                            'id', coalesce(n.id, a.id), 'libelles',\n"
    "                            CASE WHEN a.libelle IS NULL THEN json_build_array(n.libelle)\n"
    "                                 WHEN n.libelle IS NULL OR n.libelle = a.libelle\n"
    "                                   THEN json_build_array(a.libelle)\n"
    "                                 ELSE json_build_array(a.libelle, n.libelle) END)::text\n"
    "                   FROM nouvelles n FULL JOIN anciennes a ON a.boutique = n.boutique AND a.id = n.id "
    "LOOP\n"
    "      PERFORM boutiquier_envoyer(annonce);\n"
    "    END LOOP;\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END\n"
    "$$",
    // A text too long for NOTIFY (8,000 bytes) becomes a change of the whole shop.
    "CREATE OR REPLACE FUNCTION boutiquier_envoyer(annonce text) RETURNS void LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  IF octet_length(annonce) > 7000 THEN\n"
    "    annonce := json_build_object('boutique', annonce::json->>'boutique', 'tout', true)::text;\n"
    "  END IF;\n"
    "  PERFORM pg_notify('boutiquier_lignes', annonce);\n"
    "END\n"
    "$$",
    // Each inventory line's identity (labelIdentity), written by the program; a label changed by
    // another client loses it, and the program makes it again when it next checks that shop.
    "ALTER TABLE boutiquier_lignes ADD COLUMN IF NOT EXISTS identite text",
    // (lines without one are found through it too: it holds NULLs)
    "CREATE INDEX IF NOT EXISTS boutiquier_lignes_identite ON boutiquier_lignes (boutique, identite) "
    "WHERE type = 0",
    "CREATE OR REPLACE FUNCTION boutiquier_identite_perimee() RETURNS trigger LANGUAGE plpgsql AS $$\n"
    "BEGIN\n"
    "  IF NEW.libelle IS DISTINCT FROM OLD.libelle AND NEW.identite IS NOT DISTINCT FROM OLD.identite THEN\n"
    "    NEW.identite := NULL;\n"
    "  END IF;\n"
    "  RETURN NEW;\n"
    "END\n"
    "$$",
    "DROP TRIGGER IF EXISTS boutiquier_lignes_identite ON boutiquier_lignes",
    "CREATE TRIGGER boutiquier_lignes_identite BEFORE UPDATE ON boutiquier_lignes FOR EACH ROW "
    "EXECUTE FUNCTION boutiquier_identite_perimee()",
    "DROP TRIGGER IF EXISTS boutiquier_lignes_ajout ON boutiquier_lignes",
    "CREATE TRIGGER boutiquier_lignes_ajout AFTER INSERT ON boutiquier_lignes REFERENCING NEW TABLE AS "
    "nouvelles FOR EACH STATEMENT EXECUTE FUNCTION boutiquier_annoncer()",
    "DROP TRIGGER IF EXISTS boutiquier_lignes_changement ON boutiquier_lignes",
    "CREATE TRIGGER boutiquier_lignes_changement AFTER UPDATE ON boutiquier_lignes REFERENCING OLD TABLE "
    "AS anciennes NEW TABLE AS nouvelles FOR EACH STATEMENT EXECUTE FUNCTION boutiquier_annoncer()",
    "DROP TRIGGER IF EXISTS boutiquier_lignes_retrait ON boutiquier_lignes",
    "CREATE TRIGGER boutiquier_lignes_retrait AFTER DELETE ON boutiquier_lignes REFERENCING OLD TABLE AS "
    "anciennes FOR EACH STATEMENT EXECUTE FUNCTION boutiquier_annoncer()",
    "DROP TRIGGER IF EXISTS boutiquier_lignes_vidage ON boutiquier_lignes",
    "CREATE TRIGGER boutiquier_lignes_vidage AFTER TRUNCATE ON boutiquier_lignes FOR EACH STATEMENT "
    "EXECUTE FUNCTION boutiquier_annoncer()",
};
} // namespace ServerSchema
