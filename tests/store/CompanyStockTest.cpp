// The company's stock: each shop's label rows side by side, one row per label whichever way each
// shop spells it; and one shop read as the company view reads it: a shop file as it is (never made
// when missing), a server shop from its server, or from this till's copy when the server is away.
#include "store/CompanyStock.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerQueries.h"
#include "db/ShopJournal.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"
#include "store/OpenShopStore.h"
#include "support/Await.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/StoreLines.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
Article labelRow(const QString& label, std::int64_t stock, double price = 1.0, std::int64_t minimum = 0) {
    return stockLine(label, stock, price, EntryLine, minimum);
}

const CompanyStock::Row* rowOf(const CompanyStock& stock, const QString& label) {
    for (const CompanyStock::Row& row : stock.rows())
        if (row.label == label)
            return &row;
    return nullptr;
}

QStringList stockTexts(const ShopStockRead& read) {
    QStringList out;
    for (const Article& row : read.rows.lines)
        out << QStringLiteral("%1=%2").arg(row.libelle).arg(row.quantite);
    out.sort();
    return out;
}
} // namespace

TEST(CompanyStockTest, ShopsSideBySideOneRowPerLabelTotalsValuesAndCriticalMarks) {
    CompanyStock stock(3);
    EXPECT_EQ(stock.addShop(0, {labelRow("Riz", 7, 2.0, 5), labelRow("Sucre", 2, 1.5, 4)}), 0u);
    // Another spelling of one label (case, accents, spaces) is the same row, spelt as first read.
    EXPECT_EQ(stock.addShop(2, {labelRow("RIZ ", 1, 3.0, 2), labelRow("Crème", 5, 1.0)}), 2u);
    EXPECT_EQ(stock.addShop(1, {labelRow("riz", 4, 2.5), labelRow("creme", 1, 1.0)}), 3u);
    ASSERT_EQ(stock.rows().size(), 3u);

    const CompanyStock::Row* riz = rowOf(stock, "Riz");
    ASSERT_NE(riz, nullptr);
    EXPECT_EQ(riz->total, 12);
    EXPECT_DOUBLE_EQ(riz->value, 7 * 2.0 + 4 * 2.5 + 1 * 3.0); // each shop's stock at its own price
    EXPECT_TRUE(riz->critical);                                // 1 under 2 in the third shop
    EXPECT_FALSE(riz->cells[0].critical());
    EXPECT_TRUE(riz->cells[2].critical());
    const CompanyStock::Row* creme = rowOf(stock, "Crème");
    ASSERT_NE(creme, nullptr);
    EXPECT_FALSE(creme->cells[0].present);
    EXPECT_EQ(creme->total, 6);
    const CompanyStock::Row* sucre = rowOf(stock, "Sucre");
    ASSERT_NE(sucre, nullptr);
    EXPECT_TRUE(sucre->critical);
    EXPECT_FALSE(sucre->cells[1].present);

    // A shop read again replaces what it said; a label it no longer has keeps its row, empty there.
    stock.addShop(0, {labelRow("Riz", 10, 2.0, 5)});
    EXPECT_EQ(rowOf(stock, "Riz")->total, 15);
    EXPECT_FALSE(rowOf(stock, "Sucre")->cells[0].present);
    EXPECT_EQ(rowOf(stock, "Sucre")->total, 0);
    EXPECT_FALSE(rowOf(stock, "Sucre")->critical);
}

// A transfer moves goods, not value: the receiving shop, which gives the label no price of its own
// (its only line a purchase at 0), values them at the giving shop's price; a shop's own price,
// even from a purchase, stays its own.
TEST(CompanyStockTest, GoodsTransferredKeepTheCompanysValue) {
    struct Case {
        const char* name;
        Article received;
        double value; // Nord: 7 at 2.5
    };
    const Case cases[] = {
        {"transferred in at 0", stockLine("Riz", 3, 0.0, PurchaseLine), 10 * 2.5},
        {"its own inventory price", stockLine("Riz", 3, 3.0, EntryLine), 7 * 2.5 + 3 * 3.0},
        {"its own purchase price", stockLine("Riz", 3, 2.0, PurchaseLine), 7 * 2.5 + 3 * 2.0},
        {"an inventory line at 0", stockLine("Riz", 3, 0.0, EntryLine), 7 * 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool receiverFirst : {false, true}) { // in either order of the shops
            CompanyStock stock(2);
            stock.addShop(receiverFirst ? 0 : 1, {c.received});
            stock.addShop(receiverFirst ? 1 : 0, {labelRow("Riz", 7, 2.5, 5)});
            ASSERT_EQ(stock.rows().size(), 1U);
            EXPECT_DOUBLE_EQ(stock.rows().front().value, c.value) << receiverFirst;
        }
    }
}

TEST(CompanyStockTest, StocksPastTheRangeStayAtTheirBoundAndCountNoValue) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> stocks;
        std::int64_t total;
    };
    const std::vector<Case> cases{
        {"two large stocks", {INT64_MAX - 1, 5}, kQuantityOverflowHigh},
        {"two large debts", {INT64_MIN + 1, -5}, kQuantityOverflowLow},
        {"a shop past the range", {kQuantityOverflowHigh, -5}, kQuantityOverflowHigh},
        {"a stock and a debt", {10, -4}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompanyStock stock(c.stocks.size());
        for (std::size_t s = 0; s < c.stocks.size(); ++s)
            stock.addShop(s, {labelRow("Riz", c.stocks[s], 0.5)});
        ASSERT_EQ(stock.rows().size(), 1u);
        EXPECT_EQ(stock.rows()[0].total, c.total);
        EXPECT_TRUE(std::isfinite(stock.rows()[0].value));
    }
}

class CompanyShopFileTest : public TempSupportDir {};
class CompanyServerShopTest : public ServerShopFixture {};

TEST_F(CompanyShopFileTest, AShopFileIsReadAsItIsAndAMissingOneIsSaidNeverMade) {
    writeToShopFile("nord", {stockLine("Riz", 10, 2, EntryLine, 5), stockLine("Riz", -3, 2, SaleLine),
                             stockLine("Huile", 4, 3, PurchaseLine)});
    await(StockDatabase::instance().closeDatabase());
    const ShopStockRead read = await(readShopStock(Boutique{"nord", "Nord", "Lyon"}));
    EXPECT_EQ(stockTexts(read), (QStringList{"Huile=4", "Riz=7"}));
    EXPECT_TRUE(read.note.isEmpty());
    // Read and closed again: the file is free for whoever comes next.
    EXPECT_FALSE(await(DatabaseWorker::instance().run([path = StockDatabase::shopFilePath("nord")] {
        return ConnectionFactory::instance().hasOpen(path);
    })));

    const std::string error = awaitError(readShopStock(Boutique{"gone", "Partie", "Lyon"}));
    EXPECT_NE(error.find("fichier introuvable"), std::string::npos) << error;
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath("gone")));

    QFile damaged(StockDatabase::shopFilePath("damaged"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_FALSE(awaitError(readShopStock(Boutique{"damaged", "Abîmée", "Lyon"})).empty());
}

TEST_F(CompanyServerShopTest, AServerShopFromItsServerOrFromThisTillsCopyWhenTheServerIsAway) {
    if (server.isEmpty())
        return;
    await(ServerWorker::instance().run([server = server, shopId = shopId] {
        return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
            ServerStore store(std::move(connection), shopId);
            store.write(LineWrite{LineWrite::Insert, stockLine("Riz", 6, 2, EntryLine, 2), std::nullopt}, {});
            return store
                .write(LineWrite{LineWrite::Insert, stockLine("Riz", -1, 2, SaleLine), std::nullopt}, {})
                .changedRows;
        });
    }));
    Boutique shop{shopId, "Serveur", "Lyon", server};
    EXPECT_EQ(stockTexts(await(readShopStock(shop))), QStringList{"Riz=5"});

    // The server away, no copy on this till: the reason.
    shop.serveur = QStringLiteral("host=127.0.0.1 port=1 dbname=none connect_timeout=2");
    EXPECT_FALSE(awaitError(readShopStock(shop)).empty());
    EXPECT_FALSE(QFileInfo::exists(ShopJournal::filePath(shopId))) << "no journal made to read one";

    // With the copy this till keeps: read from it, and said so.
    await(DatabaseWorker::instance().run([path = ShopJournal::filePath(shopId)] {
        return ShopJournal::replaceCopy(*ShopJournal::open(path), {stockLine("Riz", 4, 2, EntryLine, 2)});
    }));
    const ShopStockRead fromCopy = await(readShopStock(shop));
    EXPECT_EQ(stockTexts(fromCopy), QStringList{"Riz=4"});
    EXPECT_EQ(fromCopy.note, QStringLiteral("hors ligne : copie de ce poste"));
}

namespace {
// Every field of a shop's read, to compare two reads of it.
void expectSameRead(const ShopStockRead& read, const ShopStockRead& alone) {
    EXPECT_EQ(read.rows.lines, alone.rows.lines);
    EXPECT_EQ(read.rows.orderIds, alone.rows.orderIds);
    EXPECT_EQ(read.rows.unreadable, alone.rows.unreadable);
    EXPECT_EQ(read.rows.firstProblem, alone.rows.firstProblem);
    EXPECT_EQ(read.rows.counting, alone.rows.counting);
    EXPECT_EQ(read.note, alone.note);
    EXPECT_FALSE(read.failure);
}

void writeOnServer(const QString& server, const QString& shopId, const std::vector<Article>& lines) {
    await(ServerWorker::instance().run([server, shopId, lines] {
        return withServerConnection(server, [&](std::shared_ptr<ServerConnection> connection) {
            ServerStore store(std::move(connection), shopId);
            for (const Article& line : lines)
                store.write(LineWrite{LineWrite::Insert, line, std::nullopt}, {});
            return lines.size();
        });
    }));
}
} // namespace

// The server shops of one server read in one statement give each shop's rows as its own read gives
// them: every label (spelt in several ways, with its inventory line, purchases and sales, its
// minimum on a later line, its date and kind from the line it shows), in each shop's own order,
// whatever the order the shops are asked in; a shop with no line reads empty.
TEST_F(CompanyServerShopTest, TheServerShopsOfOneServerInOneStatementAsEachReadAlone) {
    if (server.isEmpty())
        return;
    const OtherServerShop sud(server), est(server), vide(server);
    const LocalDateTime later = *LocalDateTime::fromParts(2024, 6, 2, 9, 0, 0, 0);
    writeOnServer(server, shopId,
                  {stockLine("Riz", 10, 2.0, EntryLine, 5), stockLine("Riz", -3, 2.0, SaleLine),
                   stockLine("riz", 4, 1.8, PurchaseLine), stockLine("Crème", 6, 3.5, EntryLine, 2),
                   stockLine("CREME ", 2, 3.4, PurchaseLine, 0, later),
                   stockLine("Huile", 5, 0.0, PurchaseLine), stockLine("Sel", 3, 1.0, PurchaseLine),
                   stockLine("Sel", 1, 1.1, PurchaseLine, 4, later), stockLine("Sel", -1, 1.0, SaleLine)});
    writeOnServer(server, sud.id,
                  {stockLine("Crème", 1, 3.0, EntryLine, 3), stockLine("Thé", 8, 4.0, EntryLine),
                   stockLine("Thé", -9, 4.0, SaleLine, 0, later), stockLine("Riz", 2, 2.5, PurchaseLine)});
    writeOnServer(server, est.id, {stockLine("Café", 12, 6.0, EntryLine, 1)});

    const std::vector<Boutique> shops{
        Boutique{vide.id, "Vide", "Lyon", server}, Boutique{sud.id, "Sud", "Lyon", server},
        Boutique{shopId, "Nord", "Lyon", server}, Boutique{est.id, "Est", "Lyon", server}};
    const std::vector<ShopStockRead> together = await(readServerShopsStock(shops));
    ASSERT_EQ(together.size(), shops.size());
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
        SCOPED_TRACE(shops[shop].nom.toStdString());
        expectSameRead(together[shop], await(readShopStock(shops[shop])));
    }
    // The critical page of the same shops, in one statement, as each shop's own.
    const std::vector<QString> ids{vide.id, sud.id, shopId, est.id};
    for (const FetchParams& list : {kArticles, kCritical}) {
        SCOPED_TRACE(list.criticalOnly ? "critical" : "articles");
        const bool same = await(ServerWorker::instance().run([server = server, ids, list] {
            const auto connection = serverConnection(server);
            const std::vector<FetchedLines> read = readServerShopsList(*connection, list, ids);
            bool alike = read.size() == ids.size();
            for (std::size_t shop = 0; alike && shop < ids.size(); ++shop) {
                const FetchedLines alone = ServerStore(connection, ids[shop]).fetch(list);
                alike = read[shop].lines == alone.lines && read[shop].orderIds == alone.orderIds;
            }
            return alike;
        }));
        EXPECT_TRUE(same);
    }
    EXPECT_TRUE(together[0].rows.lines.empty());
    EXPECT_EQ(stockTexts(together[2]),
              (QStringList{"CREME =2", "Crème=6", "Huile=5", "Riz=7", "Sel=3", "riz=4"}));
    EXPECT_EQ(stockTexts(together[1]), (QStringList{"Crème=1", "Riz=2", "Thé=-1"}));
}

// The company's shops grouped as they are read: the server shops of one place together (however
// their connection strings are written), each shop file alone, a string holding a password alone.
TEST(CompanyStockTest, TheServerShopsOfOnePlaceAreReadTogether) {
    auto shop = [](const char* id, std::optional<QString> server) {
        return Boutique{id, id, "Lyon", std::move(server)};
    };
    const std::vector<Boutique> shops{
        shop("a", "host=srv dbname=stock user=caisse"),
        shop("fichier", std::nullopt),
        shop("b", "dbname=stock host=srv user=caisse"),
        shop("c", "postgresql://caisse@srv/stock"),
        shop("d", "host=srv dbname=autre user=caisse"),
        shop("e", "host=srv dbname=stock user=caisse password=secret"),
        shop("fichier2", std::nullopt),
        shop("f", "host=srv dbname=autre user=caisse"),
    };
    const std::vector<std::vector<std::size_t>> expected{{0, 2, 3}, {1}, {4, 7}, {5}, {6}};
    EXPECT_EQ(companyReadGroups(shops), expected);
}

// The server away: each shop of it from this till's copy, said so; a shop without a copy gives the
// reason, the others still read.
TEST_F(CompanyServerShopTest, TheServerAwayEachShopFromThisTillsCopyOrTheReason) {
    if (server.isEmpty())
        return;
    const QString away = QStringLiteral("host=127.0.0.1 port=1 dbname=none connect_timeout=2");
    const QString withCopy = shopId, withoutCopy = QStringLiteral("sans-copie");
    Article riz = stockLine("Riz", 4, 2, EntryLine, 2), sale = stockLine("Riz", -1, 2, SaleLine);
    riz.id = 1;
    sale.id = 2;
    await(DatabaseWorker::instance().run([path = ShopJournal::filePath(withCopy), riz, sale] {
        return ShopJournal::replaceCopy(*ShopJournal::open(path), {riz, sale});
    }));
    const std::vector<Boutique> shops{Boutique{withoutCopy, "Sans copie", "Lyon", away},
                                      Boutique{withCopy, "Avec copie", "Lyon", away}};
    const std::vector<ShopStockRead> reads = await(readServerShopsStock(shops));
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_TRUE(reads[0].failure);
    EXPECT_FALSE(QFileInfo::exists(ShopJournal::filePath(withoutCopy))) << "no journal made to read one";
    EXPECT_FALSE(reads[1].failure);
    EXPECT_EQ(stockTexts(reads[1]), QStringList{"Riz=3"});
    EXPECT_EQ(reads[1].note, QStringLiteral("hors ligne : copie de ce poste"));
    expectSameRead(reads[1], await(readShopStock(shops[1])));
}
