/*
 * Decides from a SQLite file's version number, its table of lines and that table's columns whether
 * the program can take it, and words the refusal when it can't. check() asks in that order and
 * runs only reading queries, which is what lets its messages say the file was not modified. The
 * size test stands apart and works on the path: SQLite opens a 0-byte file as a valid empty
 * database, so check() would find version 0 and no table and answer Blank. refuseEmptied()
 * therefore has to come before check().
 */
#include "db/ShopFileFormat.h"

#include "core/Paths.h"
#include "db/ArticleSchema.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>

namespace ShopFileFormat {
namespace {
// The context here must stay the one given to QT_TRANSLATE_NOOP below, or the translations are not
// found.
QString text(const char* source) {
    return QCoreApplication::translate("ShopFileFormat", source);
}

// The first column of every row of `sql` (a constant of the program), as text.
QStringList readColumn(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw DatabaseError(describeSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
    QStringList values;
    int rc;
    // rc keeps the reason the loop ended: SQLITE_DONE after the last row, anything else a failure
    // partway.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // A NULL becomes an empty string, so each row still counts as one value.
        values << QString::fromUtf8(value ? value : "");
    }
    // Finalized before rc is tested, so that the throw below doesn't leak the statement.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw DatabaseError(describeSqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
    return values;
}
} // namespace

Kind check(sqlite3* db, const QString& path) {
    const QString shown = Paths::shown(path);
    // SQLite gives 0 for a file whose user_version was never set.
    const int version = readColumn(db, "PRAGMA user_version").value(0).toInt();
    if (version > ArticleSchema::kVersion)
        throw std::runtime_error(
            text(QT_TRANSLATE_NOOP("ShopFileFormat", "le fichier %1 est d’un format plus récent (version %2) "
                                                     "que celui de ce programme (version "
                                                     "%3) : il a été écrit par une version plus récente ; "
                                                     "mettez le programme à jour. Le fichier "
                                                     "n’a pas été modifié."))
                .arg(shown)
                .arg(version)
                .arg(ArticleSchema::kVersion)
                .toStdString());
    const std::string table = ArticleSchema::kTable; // a constant of the program, never user text
    const QStringList columns = readColumn(db, "SELECT name FROM pragma_table_info('" + table + "')");
    if (columns.isEmpty()) {
        // A file never given a version is a new shop's (the table is added beside what it holds);
        // one given a version has lost its table.
        if (version == 0)
            return Kind::Blank;
        const QStringList tables = readColumn(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                                  "name NOT LIKE 'sqlite_%'");
        throw std::runtime_error(
            text(QT_TRANSLATE_NOOP("ShopFileFormat",
                                   "le fichier %1 n’est pas celui d’une boutique : il n’a pas de table "
                                   "« %2 » (tables : %3). Le fichier n’a pas été modifié."))
                .arg(shown, QString::fromLatin1(ArticleSchema::kTable),
                     tables.isEmpty() ? QStringLiteral("aucune") : tables.join(QStringLiteral(", ")))
                .toStdString());
    }
    QStringList missing;
    // SQLite ignores letter case in column names, so this does too. Extra columns are accepted,
    // and the missing ones are gathered so that one message names them all.
    for (const ArticleSchema::Column& column : ArticleSchema::kColumns)
        if (!columns.contains(QString::fromLatin1(column.name), Qt::CaseInsensitive))
            missing << QString::fromLatin1(column.name);
    if (!missing.isEmpty())
        throw std::runtime_error(
            text(QT_TRANSLATE_NOOP("ShopFileFormat",
                                   "la table « %1 » du fichier %2 n’a pas les colonnes d’une boutique "
                                   "(manquantes : %3). Le fichier n’a pas été modifié."))
                .arg(QString::fromLatin1(ArticleSchema::kTable), shown, missing.join(QStringLiteral(", ")))
                .toStdString());
    // Newer versions were refused above, so Foreign covers each lower version, 0 included.
    return version == ArticleSchema::kVersion ? Kind::Current : Kind::Foreign;
}

bool isEmptied(const QString& path) {
    const QFileInfo file(path);
    // QFileInfo gives size 0 for an absent file too, so existence is tested as well: a missing
    // file is not an emptied one.
    return file.exists() && file.isFile() && file.size() == 0;
}

void refuseEmptied(const QString& path) {
    if (!isEmptied(path))
        return;
    throw DatabaseError(
        text(QT_TRANSLATE_NOOP(
                 "ShopFileFormat",
                 "le fichier %1 est vide (0 octet) : son contenu a été perdu (coupure de courant, disque "
                 "plein, outil de copie). Restaurez une copie de la boutique."))
            .arg(Paths::shown(path))
            .toStdString());
}
} // namespace ShopFileFormat
