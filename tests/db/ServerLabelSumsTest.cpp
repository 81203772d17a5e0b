#include "db/ServerLabelSums.h"

#include "db/ArticleQueries.h"
#include "db/ServerConnection.h"
#include "db/ServerQueries.h"
#include "db/ServerSchema.h"
#include "support/ShopLists.h"
#include "support/TempSupportDir.h"
#include "support/TestServer.h"

#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace {
// What the lists of a server shop showed before the server kept sums: every line read and grouped.
std::string serverGroupedRead(bool criticalOnly) {
    return "SELECT g.libelle, " + ServerLabelSums::sumInRange("g.somme") +
           " AS quantite, r.prix, g.quantite_minimale, r.date, r.type, r.id AS id_ordre FROM ("
           "SELECT libelle, SUM(quantite) AS somme, MAX(quantite_minimale) AS quantite_minimale "
           "FROM boutiquier_lignes WHERE boutique = $1 GROUP BY libelle) g CROSS JOIN LATERAL ("
           "SELECT l.id, l.prix, l.date, l.type FROM boutiquier_lignes l WHERE l.boutique = $1 AND "
           "l.libelle = g.libelle AND l.quantite_minimale IS NOT DISTINCT FROM g.quantite_minimale "
           "ORDER BY l.id LIMIT 1) r" +
           (criticalOnly ? std::string(" WHERE g.somme <= g.quantite_minimale") : std::string()) +
           " ORDER BY r.id DESC";
}

// Each row's seven columns as text ("-" for none).
QStringList rows(ServerConnection& connection, const std::string& sql, const QString& shop) {
    const ServerResult result = connection.query(sql, {shop});
    QStringList out;
    for (int row = 0; row < result.rows(); ++row) {
        QStringList columns;
        for (int column = 0; column < 7; ++column)
            columns << (result.isNull(row, column)
                            ? QStringLiteral("-")
                            : QString::fromUtf8(result.text(row, column).data(),
                                                static_cast<qsizetype>(result.text(row, column).size())));
        out << columns.join(QLatin1Char('|'));
    }
    return out;
}

// A database of the test cluster of its own (some cases change what every shop shares), dropped at
// the end.
class ThrowAwayDatabase final {
  public:
    explicit ThrowAwayDatabase(const QString& cluster)
        : m_cluster(cluster),
          m_name(QStringLiteral("sommes_") + QUuid::createUuid().toString(QUuid::Id128).left(12)) {
        ServerConnection(m_cluster).execute("CREATE DATABASE " + m_name.toStdString());
    }
    ~ThrowAwayDatabase() {
        try {
            ServerConnection(m_cluster).execute("DROP DATABASE " + m_name.toStdString() + " WITH (FORCE)");
        } catch (const ServerError&) {
        }
    }
    ThrowAwayDatabase(const ThrowAwayDatabase&) = delete;
    ThrowAwayDatabase& operator=(const ThrowAwayDatabase&) = delete;
    QString connectionString() const {
        QString text = m_cluster;
        text.replace(QRegularExpression(QStringLiteral("dbname=\\S+")), QStringLiteral("dbname=") + m_name);
        return text;
    }

  private:
    QString m_cluster, m_name;
};

class ServerLabelSumsTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        const std::optional<QString> found = testServer();
        if (!found)
            return;
        cluster = *found;
        ServerConnection till(cluster);
        prepareServerDatabase(till);
        for (QString& shop : shops)
            shop = QStringLiteral("sommes-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override {
        if (!cluster.isEmpty())
            ServerConnection(cluster).execute(
                "DELETE FROM boutiquier_lignes WHERE boutique = ANY($1::text[])",
                {QStringLiteral("{%1,%2}").arg(shops[0], shops[1])});
        TempSupportDir::TearDown();
    }
    // Both lists of every shop of the test, from the sums and from the lines.
    void expectSumsAgreeWithTheLines(ServerConnection& reader, const std::string& context) {
        for (const QString& shop : shops)
            for (bool critical : {false, true})
                ASSERT_EQ(rows(reader, ServerLabelSums::perLabelStatement(critical), shop),
                          rows(reader, serverGroupedRead(critical), shop))
                    << context << (critical ? " (critical)" : "");
    }

    QString cluster;
    QString shops[2];
};

// Two writers on the server (this program's writes, and bare SQL as another program or an older
// till), random inserts, changes and deletes, odd values included: after each write both lists
// read from the sums equal the grouped read of the lines.
TEST_F(ServerLabelSumsTest, SumsStayEqualToTheGroupedLinesWhoeverWrites) {
    if (cluster.isEmpty())
        return;
    ServerConnection program(cluster), other(cluster);
    static const char* const labels[] = {"Riz", "riz", "Sel", "Thé", "Crème"};
    // Mostly small numbers; sums past the 64-bit range now and then.
    static const std::int64_t quantities[] = {1, 2, -1, -3, 5, 10, -2, 0, INT64_MAX, INT64_MIN};
    static const char* const minimums[] = {"0", "1", "2", "2", "3", "5", "-1", "NULL"};
    const QString& shop = shops[0];
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        auto pick = [&](const auto& values) { return values[random() % std::size(values)]; };
        auto someId = [&](const QString& in) -> std::string {
            return "(SELECT id FROM boutiquier_lignes WHERE boutique = '" + in.toStdString() +
                   "' ORDER BY id LIMIT 1 OFFSET " + std::to_string(random() % 1000) +
                   " % greatest(1, (SELECT count(*) FROM boutiquier_lignes WHERE boutique = '" +
                   in.toStdString() + "')))";
        };
        auto nextId = [](const QString& in) {
            return "(SELECT coalesce(max(id), 0) + 1 FROM boutiquier_lignes WHERE boutique = '" +
                   in.toStdString() + "')";
        };
        for (int step = 0; step < 200; ++step) {
            const std::string label = std::string("'") + pick(labels) + "'",
                              quantity = std::to_string(pick(quantities)), minimum = pick(minimums),
                              shopText = "'" + shop.toStdString() + "'";
            std::string done;
            if (random() % 3 == 0) { // this program
                Article line = stockLine(QString::fromUtf8(pick(labels)), pick(quantities) % 1000, 1.5,
                                         random() % 2 ? SaleLine : PurchaseLine,
                                         static_cast<std::int64_t>(random() % 4));
                LineWrite write{LineWrite::Insert, line, QUuid::createUuid().toString()};
                const ServerResult ids = program.query(
                    "SELECT id FROM boutiquier_lignes WHERE boutique = $1 ORDER BY random() LIMIT 1", {shop});
                if (ids.rows() > 0 && random() % 2) {
                    write.kind = random() % 2 ? LineWrite::Update : LineWrite::Delete;
                    write.line.id = ids.integer(0, 0);
                    write.clientKey.reset();
                }
                writeServerLine(program, shop, write, {kArticles, kCritical});
                done = "program " + std::to_string(write.kind);
            } else {
                switch (random() % 9) {
                case 0:
                case 1:
                case 2:
                    done =
                        "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, type, "
                        "quantite_minimale) VALUES (" +
                        shopText + ", " + nextId(shop) + ", " + label + ", " + quantity + ", " +
                        std::to_string(random() % 100) + ".5, '2024-05-1" + std::to_string(random() % 10) +
                        "T10:00:00.000', " + std::to_string(random() % 3) + ", " + minimum + ")";
                    break;
                case 3: // an id below the others
                    done = "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, "
                           "quantite_minimale) SELECT " +
                           shopText + ", coalesce(min(id), 0) - 1, " + label + ", " + quantity + ", 2.5, " +
                           "'2024-05-10T10:00:00.000', " + minimum +
                           " FROM boutiquier_lignes WHERE boutique = " + shopText;
                    break;
                case 4:
                    done = "UPDATE boutiquier_lignes SET quantite = " + quantity +
                           ", prix = prix + 1 WHERE boutique = " + shopText + " AND id = " + someId(shop);
                    break;
                case 5:
                    done = "UPDATE boutiquier_lignes SET quantite_minimale = " + minimum +
                           " WHERE boutique = " + shopText + " AND id = " + someId(shop);
                    break;
                case 6: // to another label, or to the other shop and back
                    done = random() % 2 ? "UPDATE boutiquier_lignes SET libelle = " + label +
                                              ", id = " + nextId(shop) + " WHERE boutique = " + shopText +
                                              " AND id = " + someId(shop)
                                        : "UPDATE boutiquier_lignes SET boutique = '" +
                                              shops[1].toStdString() + "', id = " + nextId(shops[1]) +
                                              " WHERE boutique = " + shopText + " AND id = " + someId(shop);
                    break;
                case 7:
                    done = "DELETE FROM boutiquier_lignes WHERE boutique = " + shopText +
                           " AND id = " + someId(shop);
                    break;
                default: // many lines at once
                    done =
                        random() % 2
                            ? "UPDATE boutiquier_lignes SET prix = prix + 1, quantite_minimale = " + minimum +
                                  " WHERE boutique = " + shopText + " AND libelle = " + label
                            : "DELETE FROM boutiquier_lignes WHERE boutique = " + shopText +
                                  " AND libelle = " + label + " AND quantite < 0";
                }
                other.execute(done);
            }
            expectSumsAgreeWithTheLines(other, "seed " + std::to_string(seed) + ", step " +
                                                   std::to_string(step) + ": " + done);
            if (HasFatalFailure())
                return;
        }
        other.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1", {shop});
        EXPECT_EQ(
            other.query("SELECT count(*) FROM boutiquier_sommes WHERE boutique = $1", {shop}).integer(0, 0),
            0);
    }
    // A write that fails leaves the sums as the lines are.
    other.execute("BEGIN");
    other.execute(
        "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date) VALUES ($1, 1, "
        "'Riz', 4, 1.0, '2024-05-17')",
        {shop});
    EXPECT_THROW(other.execute("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date) "
                               "VALUES ($1, 1, 'Sel', 1, 1.0, '2024-05-17')",
                               {shop}),
                 ServerError);
    other.execute("ROLLBACK");
    expectSumsAgreeWithTheLines(other, "after a rollback");
}

// Two writers at once on the same labels, lines of several labels in one statement in either
// order: no write is lost from the sums and neither writer waits for the other forever.
TEST_F(ServerLabelSumsTest, TwoWritersAtOnceLoseNothing) {
    if (cluster.isEmpty())
        return;
    auto writer = [&](int number, std::string& failure) {
        try {
            ServerConnection connection(cluster);
            std::mt19937 random(static_cast<unsigned>(number));
            std::int64_t nextId = std::int64_t{number} * 1'000'000;
            for (int step = 0; step < 150; ++step) {
                std::string values;
                for (const char* label : number == 1
                                             ? std::initializer_list<const char*>{"'Riz'", "'Sel'", "'Thé'"}
                                             : std::initializer_list<const char*>{"'Thé'", "'Sel'", "'Riz'"})
                    values += std::string(values.empty() ? "" : ", ") + "($1, " + std::to_string(++nextId) +
                              ", " + label + ", " + std::to_string(random() % 7) +
                              ", 1.0, '2024-05-17T10:00:00.000')";
                connection.execute(
                    "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date) "
                    "VALUES " +
                        values,
                    {shops[0]});
                if (step % 5 == 4)
                    connection.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id IN ($2, $3)",
                                       {shops[0], nextId - 1, nextId - 4});
            }
        } catch (const std::exception& error) {
            failure = error.what();
        }
    };
    std::string first, second;
    std::thread one(writer, 1, std::ref(first)), two(writer, 2, std::ref(second));
    one.join();
    two.join();
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    ServerConnection reader(cluster);
    expectSumsAgreeWithTheLines(reader, "after two writers");
    EXPECT_EQ(reader.query("SELECT sum(lignes) FROM boutiquier_sommes WHERE boutique = $1", {shops[0]})
                  .integer(0, 0),
              2 * (150 * 3 - 30 * 2));
}

// A database whose sums are missing, not ours or were not kept (a database of the former version,
// a trigger dropped or turned off, the function changed) gets them again, filled from the lines,
// when a till connects — and keeps the schema's version, so older tills still work with it.
TEST_F(ServerLabelSumsTest, SumsThatMayNotMatchTheLinesAreMadeAgainWhenATillConnects) {
    if (cluster.isEmpty())
        return;
    struct Case {
        const char* what;
        const char* breaks; // statements, one a line
    };
    const Case cases[] = {
        {"a database of the former version",
         "DROP TABLE boutiquier_sommes\nDROP FUNCTION boutiquier_sommer() CASCADE\n"
         "DROP INDEX boutiquier_lignes_minimum"},
        {"its index dropped", "DROP INDEX boutiquier_lignes_minimum"},
        {"a trigger dropped", "DROP TRIGGER boutiquier_sommes_retrait ON boutiquier_lignes"},
        {"triggers turned off", "ALTER TABLE boutiquier_lignes DISABLE TRIGGER boutiquier_sommes_ajout"},
        {"the function changed", "CREATE OR REPLACE FUNCTION boutiquier_sommer() RETURNS trigger LANGUAGE "
                                 "plpgsql AS $$ BEGIN RETURN NULL; END $$"},
    };
    for (const Case& broken : cases) {
        SCOPED_TRACE(broken.what);
        const ThrowAwayDatabase database(cluster);
        {
            ServerConnection till(database.connectionString());
            prepareServerDatabase(till);
            till.execute("SET client_min_messages = warning");
            till.execute("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date, "
                         "quantite_minimale) VALUES ($1, 1, 'Riz', 5, 1.0, '2024-05-17', 2), "
                         "($1, 2, 'Sel', 1, 1.0, '2024-05-17', 3)",
                         {shops[0]});
            for (const QString& statement : QString::fromUtf8(broken.breaks).split(QLatin1Char('\n')))
                till.execute(statement.toStdString());
            // Written while the sums are not kept.
            till.execute("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date) VALUES "
                         "($1, 3, 'Riz', -4, 1.0, '2024-05-18'), ($1, 4, 'Thé', 7, 1.0, '2024-05-18')",
                         {shops[0]});
            till.execute("DELETE FROM boutiquier_lignes WHERE boutique = $1 AND id = 2", {shops[0]});
        }
        ServerConnection till(database.connectionString());
        prepareServerDatabase(till);
        expectSumsAgreeWithTheLines(till, "when the till connected");
        EXPECT_EQ(rows(till, ServerLabelSums::perLabelStatement(true), shops[0]).size(), 1); // Riz: 1 <= 2
        till.execute("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, date) VALUES "
                     "($1, 5, 'Thé', -7, 1.0, '2024-05-19')",
                     {shops[0]});
        expectSumsAgreeWithTheLines(till, "after a write");
        // A till of the former version still takes the database.
        EXPECT_EQ(till.query("SELECT max(version) FROM boutiquier_schema").integer(0, 0), 2);
        EXPECT_FALSE(ServerLabelSums::ensure(till)); // in place now: nothing is made again
    }
}
} // namespace
