// The company's stock: each shop's label rows side by side, one row per label whichever way each
// shop spells it; and one shop read as the company view reads it: a shop file as it is (never made
// when missing), a server shop from its server, or from this till's copy when the server is away.
#include "store/CompanyStock.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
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
