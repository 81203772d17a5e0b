/*
 * Moves a whole shop between a local SQLite file and the server without losing a line or an id.
 * readFileLines and readServerShopLines each give a ShopSnapshot, the lines sorted by id with the
 * last id ever given, and stop if a row does not read. writeServerShopLines and writeFileLines
 * store such a snapshot in one transaction, read the result back and compare it with the source. A
 * difference throws inside the transaction, so the target stays as it was.
 */
#include "db/ShopSnapshot.h"

#include "db/ArticleQueries.h"
#include "db/ServerQueries.h"

#include <QCoreApplication>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>

namespace {
// Without a shop id this asks for all the lines of a local file; the server holds several shops in
// one table, so its reads pass the id.
FetchParams everyLine(const QString& shopId = {}) {
    FetchParams params;
    params.shopId = shopId;
    return params;
}

// Gives both sides of sameLines the same order, and puts the highest id last, where lastId is
// taken from. A line without an id sorts first.
std::vector<Article> byId(std::vector<Article> lines) {
    std::sort(lines.begin(), lines.end(), [](const Article& a, const Article& b) { return a.id < b.id; });
    return lines;
}

// Compares position by position, so both lists must already be sorted by id; a different length is
// a difference. Dates are compared as the ISO text that is stored, and prices must be exactly
// equal.
bool sameLines(const std::vector<Article>& a, const std::vector<Article>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Article& x, const Article& y) {
        return x.id == y.id && x.libelle == y.libelle && x.quantite == y.quantite && x.prix == y.prix &&
               x.date.toIsoText() == y.date.toIsoText() && x.type == y.type &&
               x.quantite_minimale == y.quantite_minimale;
    });
}

// sqlite_sequence remembers the highest id given even after that line was deleted. With a sequence
// of 120 and a highest line of 97 the result is 120; with no sequence row it is 97.
std::int64_t fileLastId(Connection& connection, std::int64_t highestLine) {
    sqlite3_stmt* statement = connection.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'articles'");
    std::int64_t last = highestLine;
    if (sqlite3_step(statement) == SQLITE_ROW)
        last = std::max(last, static_cast<std::int64_t>(sqlite3_column_int64(statement, 0)));
    sqlite3_reset(statement);
    return last;
}

// Thrown by both writers from inside their transaction, whose rollback is what makes "nothing was
// written" true.
const char* const kNotTheSame = QT_TRANSLATE_NOOP(
    "ShopSnapshot", "la copie relue ne correspond pas aux lignes d’origine : rien n’a été écrit");
} // namespace

ShopSnapshot readFileLines(Connection& connection) {
    ShopSnapshot shop;
    FetchedLines fetched = readArticles(connection, buildFetchStatement(everyLine()));
    if (fetched.unreadable > 0)
        throw DatabaseError(QCoreApplication::translate("ShopSnapshot",
                                                        "des lignes du fichier sont illisibles (%1) : "
                                                        "réparez le fichier avant de déplacer la boutique")
                                .arg(QString::fromStdString(fetched.firstProblem))
                                .toStdString());
    shop.lines = byId(std::move(fetched.lines));
    // The list is sorted, so its last line has the highest id. An empty shop starts from 0, and
    // the file's sequence may still raise that.
    shop.lastId = fileLastId(connection, shop.lines.empty() ? 0 : shop.lines.back().id.value_or(0));
    return shop;
}

ShopSnapshot readServerShopLines(ServerConnection& connection, const QString& shopId) {
    return inTransaction(connection, [&] {
        ShopSnapshot shop;
        FetchedLines fetched = readServerLines(connection, buildServerFetchStatement(everyLine(shopId)));
        // A move never drops a line: a row that does not read stops it, with the first reason.
        if (fetched.unreadable > 0)
            throw ServerError(QCoreApplication::translate(
                                  "ShopSnapshot", "des lignes du serveur sont illisibles (%1) : corrigez-les "
                                                  "sur le serveur avant de rapatrier la boutique")
                                  .arg(QString::fromStdString(fetched.firstProblem))
                                  .toStdString());
        shop.lines = byId(std::move(fetched.lines));
        ServerResult counter =
            connection.query("SELECT dernier_id FROM boutiquier_compteurs WHERE boutique = $1", {shopId});
        // A shop with no counter row starts from 0, then takes its highest line id: no counter and
        // a last line of 97 gives 97.
        shop.lastId = counter.rows() > 0 ? counter.integer(0, 0) : 0;
        if (!shop.lines.empty())
            shop.lastId = std::max(shop.lastId, shop.lines.back().id.value_or(0));
        return shop;
    });
}

void writeFileLines(Connection& connection, const ShopSnapshot& shop) {
    inTransaction(connection, "BEGIN IMMEDIATE", [&] {
        // Checked inside the write transaction, so no other connection can add lines between this
        // check and the inserts.
        if (!readArticles(connection, buildFetchStatement(everyLine())).lines.empty())
            throw DatabaseError(QCoreApplication::translate(
                                    "ShopSnapshot", "le fichier de la boutique contient déjà des lignes")
                                    .toStdString());
        for (const Article& line : shop.lines) {
            const BuiltStatement insert = buildInsertStatement(line);
            connection.execute(insert.sql, insert.values);
        }
        // Ids given before stay given.
        connection.execute("DELETE FROM sqlite_sequence WHERE name = 'articles'");
        // The old row is deleted first because sqlite_sequence has no unique name to replace on.
        // If the lines end at 97 but lastId is 120, the next new line gets 121 and not the id of a
        // deleted one.
        connection.execute("INSERT INTO sqlite_sequence (name, seq) VALUES ('articles', ?)", {shop.lastId});
        // shop.lines is compared as it stands, so the snapshot must come sorted by id, as the two
        // readers give it.
        if (!sameLines(byId(readArticles(connection, buildFetchStatement(everyLine())).lines), shop.lines))
            throw DatabaseError(QCoreApplication::translate("ShopSnapshot", kNotTheSame).toStdString());
    });
}

void writeServerShopLines(ServerConnection& connection, const QString& shopId, const ShopSnapshot& shop,
                          bool replacing) {
    inTransaction(connection, [&] {
        if (replacing)
            connection.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shopId});
        else if (connection.query("SELECT 1 FROM boutiquier_lignes WHERE boutique = $1 LIMIT 1", {shopId})
                     .rows() > 0)
            throw ServerError(QCoreApplication::translate(
                                  "ShopSnapshot", "le serveur contient déjà des lignes de cette boutique")
                                  .toStdString());
        // Every line in one COPY: the server takes them as one stream, without a statement per
        // thousand lines to parse and plan.
        QHash<QString, SqlValue> identities; // labels repeat over many lines: each folded once
        // Called once per line index; the values must follow the column list of the COPY, as
        // nothing names them. Only an EntryLine gets an identity, the other types get NULL. The
        // identity is looked up by label, so it is computed at the label's first entry line and
        // reused for the rest.
        connection.copyIn("COPY boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type, "
                          "quantite_minimale, identite) FROM STDIN",
                          shop.lines.size(), [&](std::size_t i, std::vector<SqlValue>& values) {
                              const Article& line = shop.lines[i];
                              values.insert(
                                  values.end(),
                                  {shopId, line.id.value_or(0), line.libelle, line.quantite, line.prix,
                                   line.date.toIsoText(), line.type, line.quantite_minimale,
                                   line.type == EntryLine
                                       ? identities.contains(line.libelle)
                                             ? identities.value(line.libelle)
                                             : *identities.insert(line.libelle, serverLabelIdentity(line))
                                       : SqlValue(std::monostate{})});
                          });
        // The counter can rise but not fall: with 150 on the server and 120 in the snapshot it
        // stays 150, so replacing a shop's lines does not free ids the server has already given.
        connection.execute("INSERT INTO boutiquier_compteurs (boutique, dernier_id) VALUES ($1, $2) "
                           "ON CONFLICT (boutique) DO UPDATE SET dernier_id = "
                           "GREATEST(boutiquier_compteurs.dernier_id, EXCLUDED.dernier_id)",
                           {shopId, shop.lastId});
        // Read back before the commit, so a value the server changed while storing it is noticed
        // while the old lines can still be restored.
        if (!sameLines(byId(readServerLines(connection, buildServerFetchStatement(everyLine(shopId))).lines),
                       shop.lines))
            throw ServerError(QCoreApplication::translate("ShopSnapshot", kNotTheSame).toStdString());
    });
}
