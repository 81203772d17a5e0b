#pragma once

#include "db/ArticleQueries.h"
#include "model/Boutique.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

// The stock of every shop of the company, one row per label: labels that differ only in letter
// case, accents or white space (see labelIdentity) are one row, spelt as the first shop read spells
// it. The shops' label rows come in one shop at a time, in any order, as each is read.
class CompanyStock final {
  public:
    // A label in one shop: the row of its "Articles" list.
    struct Cell {
        bool present = false; // whether the shop has a line of the label
        std::int64_t stock = 0;
        double price = 0.0;
        std::int64_t minimum = 0;
        // Whether the shop gives the label a price: false for a row at price 0 that is no inventory
        // line (goods only transferred in, at 0), which the company values at another shop's price.
        bool priced = true;

        // At or under its minimum (a sum past the 64-bit range is not counted as critical).
        bool critical() const { return present && !isOverflowingSum(stock) && stock <= minimum; }
    };
    struct Row {
        QString label;
        std::vector<Cell> cells; // one per shop, in the company's order
        // The stock of every shop together (the nearest bound past the 64-bit range) and its value
        // (each shop's stock at that shop's price, a shop that gives the label no price at the price
        // of the first shop that does: goods moved from one shop to another keep the company's
        // value; amounts out of range left out).
        std::int64_t total = 0;
        double value = 0.0;
        bool critical = false; // in any shop
    };

    explicit CompanyStock(std::size_t shopCount = 0);

    std::size_t shopCount() const { return m_shopCount; }
    const std::vector<Row>& rows() const { return m_rows; }
    // The label rows of shop `shop` go in (a shop's second read replaces its first). Rows that are
    // new are added at the end; gives how many rows there were before.
    std::size_t addShop(std::size_t shop, const std::vector<Article>& labelRows);

  private:
    void sumUp(Row& row) const;

    std::size_t m_shopCount;
    std::vector<Row> m_rows;
    QHash<QString, std::size_t> m_positions; // labelIdentity → row
};

// One shop's label rows as the company view reads them, and where they come from.
struct ShopStockRead {
    FetchedLines rows;
    // Set when the rows are not the shop's own now: a server shop out of reach read from this
    // till's copy ("hors ligne : copie de ce poste").
    QString note;
    // Among several shops read together: why this one could not be read (its rows empty).
    std::exception_ptr failure;
};

// The label rows of `shop` ("Articles"), read from its file on the database worker (never made
// when missing, and left closed after unless the shop is open), or from its server on the server
// worker; a server out of reach is read from this till's copy of the shop when it has one. Throws
// with the reason the shop cannot be read.
QCoro::Task<ShopStockRead> readShopStock(Boutique shop);

// The company's shops as the company view reads them, by their positions in `shops`: each shop file
// alone, the server shops of one place (ServerPasswordFile::samePlace) together, in the order of
// their first shop. A connection string holding a password is read alone (it is refused).
std::vector<std::vector<std::size_t>> companyReadGroups(const std::vector<Boutique>& shops);

// The label rows of server shops of one place (the first shop's connection string), as
// readShopStock gives each: the rows of every shop in one statement, and which of them the till's
// account is not given in one more; a server out of reach, each shop from this till's copy when it
// has one. One read per shop, in the order of `shops`, with the reason for a shop not read; throws
// with the reason none could be read (the server's refusal).
QCoro::Task<std::vector<ShopStockRead>> readServerShopsStock(std::vector<Boutique> shops);
