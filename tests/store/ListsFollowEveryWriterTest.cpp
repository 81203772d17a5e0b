// The lists a shop shows stay what a fresh read gives, whoever writes: the program, and beside it a
// second client — another connection on the shop's file, or psql's protocol (libpq) on the
// server. Random inserts, changes and deletions from both, mixed kinds, after each of which every
// open list, its count, its total and the "Articles" sums are compared with a fresh read.
#include "core/AppState.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnection.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/LineText.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/SyncWait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
// Six labels for sixty steps make repeats certain, so sums group several lines and inventory
// labels collide. The typographic apostrophe does not end the quoted SQL strings these labels are
// pasted into.
const QStringList kLabels{"Riz", "Sucre", "Café moulu", "Thé vert", "Huile d’arachide", "Sel"};

FetchParams forShop(FetchParams params, const QString& shopId) {
    params.shopId = shopId;
    return params;
}
} // namespace

class ListsFollowEveryWriterTest : public ServerShopFixture {
  protected:
    // The two stores in turn: the shop's file (shop "shop"), then the server.
    struct Store {
        const char* name;
        bool onServer;
    };

    // What a fresh read of `params` gives, on a connection of its own.
    QStringList fresh(const Store& store, const FetchParams& params) {
        FetchedLines fetched;
        // The server is read through a new connection at each call, which owes nothing to what the
        // lists under test have already loaded.
        if (store.onServer)
            fetched = ServerStore(std::make_shared<ServerConnection>(server), shopId).fetch(params);
        else
            fetched = await(fetchLines(params));
        QStringList rows;
        for (const Article& a : fetched.lines)
            rows << lineText(a);
        return rows;
    }
    static QStringList shown(const StockList& list) {
        QStringList rows;
        for (int r = 0; r < list.rowCount(); ++r)
            rows << lineText(list.at(r));
        return rows;
    }
    // Works out the expected total from the text rows, so it depends on the column order of
    // lineText(): the third and fourth cells are multiplied. Cells "3" and "2.5" add 7.5, and a
    // negative quantity lowers the sum.
    static double total(const QStringList& rows) {
        double sum = 0;
        for (const QString& row : rows) {
            const QStringList cells = row.split(u'|');
            sum += cells[2].toDouble() * cells[3].toDouble();
        }
        return sum;
    }

    // A second client's statement, as psql or sqlite3 would send it.
    void otherClient(const Store& store, const QString& sql) {
        // Both branches bypass StockLines, so the lists are not told of the write by the object
        // that owns them and have to notice it by themselves.
        if (store.onServer)
            ServerConnection(server).execute(sql.toStdString());
        else
            sqliteExec(StockDatabase::shopFilePath(QStringLiteral("shop")), sql);
    }

    void run(const Store& store) {
        SCOPED_TRACE(store.name);
        const QString shop = store.onServer ? shopId : QStringLiteral("shop");
        if (!store.onServer)
            AppState::instance().selectedBoutiqueId.set(shop);
        StockLines lines(shop, store.onServer ? std::optional<QString>(server) : std::nullopt);
        std::vector<std::shared_ptr<StockList>> lists;
        for (const FetchParams& params :
             {kArticles, kCritical, plain(EntryLine), plain(PurchaseLine), plain(SaleLine)})
            lists.push_back(lines.list(forShop(params, shop)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(lists.begin(), lists.end(),
                                   [](const auto& l) { return l->state() == StockList::State::Complete; });
            },
            10000));
        // The lists first show the till's copy; the other client writes once the till follows the
        // server (its first connection makes the tables on a server that has none yet; at once for
        // the shop's file).
        ASSERT_TRUE(upToDateWithServer(lines.store()));
        const QString table =
            store.onServer ? QStringLiteral("boutiquier_lignes") : QStringLiteral("articles");
        const QString where = store.onServer ? QStringLiteral("boutique = '%1' AND ").arg(shopId) : QString();
        std::mt19937 random(20261216);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 60; ++step) {
            const std::int64_t type = pick(3);
            const QString& label = kLabels[pick(kLabels.size())];
            const std::int64_t quantity = pick(40) - 10;
            const double price = (pick(2000) + 1) / 100.0;
            std::vector<std::int64_t> ids;
            for (const FetchParams& params : {plain(EntryLine), plain(PurchaseLine), plain(SaleLine)})
                for (const QString& row : fresh(store, forShop(params, shop)))
                    ids.push_back(row.section(u'|', 0, 0).toLongLong());
            const int kind = ids.empty() ? 0 : pick(10); // 0-5 insert, 6-7 change, 8-9 delete
            const std::int64_t target =
                ids.empty() ? 0 : ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))];
            const bool byProgram = pick(2) == 0;
            if (byProgram) {
                Article line = stockLine(label, quantity, price, type, type == EntryLine ? pick(20) : 0,
                                         *LocalDateTime::fromParts(2024, 5, 1 + step % 28, 10, step % 60, 0));
                try {
                    if (kind >= 8) {
                        await(lines.remove(target));
                    } else if (kind >= 6) {
                        line.id = target;
                        await(lines.update(line));
                    } else {
                        await(lines.insert(line));
                    }
                } catch (const LabelTakenError&) {
                    // one inventory line per label: refused, nothing written
                }
            } else {
                const QString date =
                    QStringLiteral("2024-06-%1T08:00:00.000").arg(1 + step % 28, 2, 10, QChar(u'0'));
                if (kind >= 8)
                    otherClient(
                        store,
                        QStringLiteral("DELETE FROM %1 WHERE %2id = %3").arg(table, where).arg(target));
                else if (kind >= 6)
                    otherClient(store,
                                QStringLiteral("UPDATE %1 SET libelle = '%2', quantite = %3, prix = %4 "
                                               "WHERE %5id = %6")
                                    .arg(table, label)
                                    .arg(quantity)
                                    .arg(price)
                                    .arg(where)
                                    .arg(target));
                else if (store.onServer)
                    otherClient(store, QStringLiteral(
                                           "INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, "
                                           "prix, date, type, quantite_minimale) VALUES "
                                           "('%1', (SELECT coalesce(max(id), 0) + %2 FROM boutiquier_lignes "
                                           "WHERE boutique = '%1'), '%3', %4, %5, '%6', %7, 0)")
                                           .arg(shopId)
                                           .arg(1 + pick(3)) // the next id, or past it
                                           .arg(label)
                                           .arg(quantity)
                                           .arg(price)
                                           .arg(date)
                                           .arg(type));
                else
                    otherClient(store,
                                QStringLiteral("INSERT INTO articles (libelle, quantite, prix, date, type, "
                                               "quantite_minimale) VALUES ('%1', %2, %3, '%4', %5, 0)")
                                    .arg(label)
                                    .arg(quantity)
                                    .arg(price)
                                    .arg(date)
                                    .arg(type));
            }
            // A till's own write reaches the server through its sync, a moment after the lists show it.
            if (byProgram) {
                ASSERT_TRUE(upToDateWithServer(lines.store()));
            }
            // Every open list follows within a few seconds: its rows, count and total.
            for (const auto& list : lists) {
                const QStringList expected = fresh(store, list->params());
                const bool same = QTest::qWaitFor(
                    [&] { return list->state() == StockList::State::Complete && shown(*list) == expected; },
                    4000);
                ASSERT_TRUE(same) << "step " << step << (byProgram ? " (program)" : " (other client)")
                                  << " aggregate=" << list->params().aggregate
                                  << " critical=" << list->params().criticalOnly
                                  << " type=" << list->params().type.value_or(-1)
                                  << "\n shown: " << shown(*list).join(" ; ").toStdString()
                                  << "\n fresh: " << expected.join(" ; ").toStdString();
                EXPECT_EQ(list->rowCount(), expected.size());
                EXPECT_NEAR(list->totalValue(), total(expected), 1e-6 * (1 + std::fabs(total(expected))));
            }
        }
    }
};

// run()'s lists are gone when it returns; the wait that follows lets answers still on their way
// arrive before the fixture is torn down.
TEST_F(ListsFollowEveryWriterTest, TheShopsFile) {
    run({"file", false});
    ASSERT_TRUE(QTest::qWaitFor([] { return DatabaseWorker::instance().pendingAnswers() == 0; }));
}

// Uses the fixture's own shop id on the server, and ends at once without checking anything when no
// test server is set.
TEST_F(ListsFollowEveryWriterTest, TheServer) {
    if (server.isEmpty())
        return;
    run({"server", true});
}
