#include "store/CompanyStock.h"

#include "core/Paths.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ServerConnections.h"
#include "db/ServerPasswordFile.h"
#include "db/ServerQueries.h"
#include "db/ServerRights.h"
#include "db/ShopJournal.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"
#include "model/LabelFolding.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// `a` + `b`, at the bound of the side it goes out on past the 64-bit range (and staying there
// once `a` is at a bound, as a label's sum does in the lists).
std::int64_t sumOrBound(std::int64_t a, std::int64_t b) {
    if (isOverflowingSum(a))
        return a;
    if (isOverflowingSum(b))
        return b;
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? kQuantityOverflowHigh : kQuantityOverflowLow;
    return sum;
}
} // namespace

CompanyStock::CompanyStock(std::size_t shopCount) : m_shopCount(shopCount) {}

std::size_t CompanyStock::addShop(std::size_t shop, const std::vector<Article>& labelRows) {
    const std::size_t before = m_rows.size();
    if (shop >= m_shopCount)
        return before;
    // A shop read again: its former cells go first (a label it no longer has keeps its row, empty).
    for (Row& row : m_rows)
        if (row.cells[shop].present) {
            row.cells[shop] = Cell{};
            sumUp(row);
        }
    m_positions.reserve(static_cast<qsizetype>(before) + static_cast<qsizetype>(labelRows.size()));
    for (const Article& labelRow : labelRows) {
        const QString identity = labelIdentity(labelRow.libelle);
        auto found = m_positions.constFind(identity);
        std::size_t at = 0;
        if (found == m_positions.constEnd()) {
            at = m_rows.size();
            m_positions.insert(identity, at);
            Row row;
            row.label = labelRow.libelle;
            row.cells.resize(m_shopCount);
            m_rows.push_back(std::move(row));
        } else {
            at = *found;
        }
        Row& row = m_rows[at];
        Cell& cell = row.cells[shop];
        // Two spellings of one label in one shop (only another program can write them): one cell.
        if (cell.present) {
            cell.stock = sumOrBound(cell.stock, labelRow.quantite);
            cell.minimum = std::max(cell.minimum, labelRow.quantite_minimale);
        } else {
            // A label's row at price 0 that is no inventory line: goods transferred in (a purchase
            // at 0) that the shop never priced.
            cell = Cell{true, labelRow.quantite, labelRow.prix, labelRow.quantite_minimale,
                        labelRow.type == EntryLine || labelRow.prix != 0.0};
        }
        sumUp(row);
    }
    return before;
}

void CompanyStock::sumUp(Row& row) const {
    row.total = 0;
    row.value = 0.0;
    row.critical = false;
    const Cell* pricedElsewhere = nullptr;
    for (const Cell& cell : row.cells)
        if (cell.present && cell.priced) {
            pricedElsewhere = &cell;
            break;
        }
    for (const Cell& cell : row.cells) {
        if (!cell.present)
            continue;
        row.total = sumOrBound(row.total, cell.stock);
        const double price = cell.priced || !pricedElsewhere ? cell.price : pricedElsewhere->price;
        if (!isOverflowingSum(cell.stock))
            row.value += countedAmount(cell.stock, price);
        row.critical = row.critical || cell.critical();
    }
}

namespace {
// The list "Articles" of a shop: one row per label with its stock.
FetchParams labelStockList(const QString& shopId) {
    FetchParams params;
    params.aggregate = true;
    params.groupBy = QStringList{QStringLiteral("libelle")};
    params.shopId = shopId;
    return params;
}

QString companyText(const char* source) {
    return QCoreApplication::translate("CompanyStock", source);
}

// A shop's file read as it is: a file that is missing is said so, never made.
FetchedLines readShopFile(const QString& path, const FetchParams& params) {
    if (!QFileInfo::exists(path))
        throw std::runtime_error(companyText(QT_TRANSLATE_NOOP("CompanyStock", "fichier introuvable : %1"))
                                     .arg(Paths::shown(path))
                                     .toStdString());
    // The open shop's connection stays as it was; one opened here closes with its read.
    const BorrowedConnection connection(path);
    return SqliteStore(connection.get()).fetch(params);
}

// A server shop's copy on this till, when it has one filled.
std::optional<FetchedLines> readTillCopy(const QString& shopId, const FetchParams& params) {
    const QString journal = ShopJournal::filePath(shopId);
    if (!QFileInfo::exists(journal))
        return std::nullopt;
    ConnectionPtr connection = ShopJournal::open(journal);
    if (!ShopJournal::copyFilled(*connection))
        return std::nullopt;
    return SqliteStore(connection).fetch(params);
}

// A shop's rows read, and what the view says of them.
ShopStockRead shopRead(FetchedLines rows, QString note = {}) {
    ShopStockRead read;
    read.rows = std::move(rows);
    read.note = std::move(note);
    return read;
}

QString offlineNote() {
    return companyText(QT_TRANSLATE_NOOP("CompanyStock", "hors ligne : copie de ce poste"));
}
} // namespace

QCoro::Task<ShopStockRead> readShopStock(Boutique shop) {
    const FetchParams params = labelStockList(shop.id);
    if (!shop.serveur) {
        const QString path = StockDatabase::shopFilePath(shop.id);
        auto reading = DatabaseWorker::instance().run([path, params] { return readShopFile(path, params); });
        FetchedLines rows = co_await std::move(reading);
        co_return shopRead(std::move(rows));
    }
    std::exception_ptr away;
    try {
        auto reading = ServerWorker::instance().run([server = *shop.serveur, params, name = shop.nom] {
            return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                // A shop this till is not given would read as empty: said instead.
                ServerRights::refuseShopNotGiven(*connection, params.shopId, name);
                return ServerStore(std::move(connection), params.shopId).fetch(params);
            });
        });
        FetchedLines rows = co_await std::move(reading);
        co_return shopRead(std::move(rows));
    } catch (const ServerAwayError&) {
        away = std::current_exception();
    }
    // The server out of reach: this till's copy of the shop, when it has one.
    auto copying =
        DatabaseWorker::instance().run([shopId = shop.id, params] { return readTillCopy(shopId, params); });
    std::optional<FetchedLines> copy = co_await std::move(copying);
    if (!copy)
        std::rethrow_exception(away);
    co_return shopRead(std::move(*copy), offlineNote());
}

std::vector<std::vector<std::size_t>> companyReadGroups(const std::vector<Boutique>& shops) {
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> serverGroups; // the groups of server shops
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
        const std::optional<QString>& server = shops[shop].serveur;
        std::vector<std::size_t>* group = nullptr;
        if (server && !ServerPasswordFile::holdsPassword(*server))
            for (const std::size_t at : serverGroups)
                if (ServerPasswordFile::samePlace(*shops[groups[at].front()].serveur, *server)) {
                    group = &groups[at];
                    break;
                }
        if (group) {
            group->push_back(shop);
            continue;
        }
        if (server && !ServerPasswordFile::holdsPassword(*server))
            serverGroups.push_back(groups.size());
        groups.push_back({shop});
    }
    return groups;
}

namespace {
// What the server says of shops read together.
struct ServerShopsRows {
    std::vector<QString> notGiven;
    std::vector<FetchedLines> rows; // one per shop asked
};
} // namespace

QCoro::Task<std::vector<ShopStockRead>> readServerShopsStock(std::vector<Boutique> shops) {
    std::vector<ShopStockRead> reads(shops.size());
    if (shops.empty())
        co_return reads;
    if (!shops.front().serveur)
        throw std::invalid_argument("readServerShopsStock: server shops only");
    const FetchParams params = labelStockList({});
    std::vector<QString> ids;
    ids.reserve(shops.size());
    for (const Boutique& shop : shops)
        ids.push_back(shop.id);
    std::exception_ptr away;
    try {
        auto reading = ServerWorker::instance().run([server = *shops.front().serveur, params, ids] {
            return withServerConnectionOrAway(server, [&](std::shared_ptr<ServerConnection> connection) {
                // Shops this till is not given would read as empty: said instead.
                ServerShopsRows answer{ServerRights::shopsNotGiven(*connection, ids), {}};
                answer.rows = readServerShopsList(*connection, params, ids);
                return answer;
            });
        });
        ServerShopsRows answer = co_await std::move(reading);
        for (std::size_t shop = 0; shop < shops.size(); ++shop) {
            if (std::find(answer.notGiven.begin(), answer.notGiven.end(), ids[shop]) != answer.notGiven.end())
                reads[shop].failure =
                    std::make_exception_ptr(ServerRights::shopNotGivenError(shops[shop].nom));
            else
                reads[shop].rows = std::move(answer.rows[shop]);
        }
        co_return reads;
    } catch (const ServerAwayError&) {
        away = std::current_exception();
    }
    // The server out of reach: each shop from this till's copy, when it has one.
    auto copying = DatabaseWorker::instance().run([ids, params] {
        std::vector<std::optional<FetchedLines>> copies;
        copies.reserve(ids.size());
        for (const QString& id : ids)
            copies.push_back(readTillCopy(id, params));
        return copies;
    });
    std::vector<std::optional<FetchedLines>> copies = co_await std::move(copying);
    for (std::size_t shop = 0; shop < shops.size(); ++shop) {
        if (copies[shop])
            reads[shop] = shopRead(std::move(*copies[shop]), offlineNote());
        else
            reads[shop].failure = away;
    }
    co_return reads;
}
