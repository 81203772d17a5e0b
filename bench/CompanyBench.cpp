// "company", "transfer": every shop at once, stock moved between shops.
#include "BenchSupport.h"

namespace bench {

namespace {
// One opening of "Toute l'entreprise" over `shops` in `window`: until its first rows show, and
// until every shop's column is in (ms).
struct CompanyOpening {
    double firstRows = 0;
    double full = 0;
};
CompanyOpening openCompanyView(const std::vector<Boutique>& shops, QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new CompanyScreen(shops, &window);
    screen->resize(window.size());
    screen->show();
    if (!QTest::qWaitFor([&] { return screen->model()->rowCount() > 0; }, 60000))
        throw std::runtime_error("the company view showed no row");
    QCoreApplication::processEvents(); // painted
    CompanyOpening opening;
    opening.firstRows = timer.nsecsElapsed() / 1e6;
    if (!QTest::qWaitFor([&] { return screen->isComplete(); }, 120000))
        throw std::runtime_error("a shop of the company view never answered");
    QCoreApplication::processEvents();
    opening.full = timer.nsecsElapsed() / 1e6;
    delete screen;
    return opening;
}

// "Toute l'entreprise" over `kShops` shop files of `n` lines each: from the page's opening until its
// first rows show, and until every shop's column is in; the first opening (the label sums built on
// the way) apart from the next ones. The figures' names begin with `prefix`.
void measureCompanyOf(const QString& supportDir, int kShops, long long n, int runs, const QString& prefix) {
    std::vector<Boutique> shops;
    for (int s = 0; s < kShops; ++s) {
        const QString id = QStringLiteral("%1-%2").arg(prefix).arg(s);
        makeShop(Paths::join(supportDir, id + QStringLiteral(".db")), n, false, s);
        shops.push_back(Boutique{id, QStringLiteral("Boutique %1").arg(s + 1), QStringLiteral("Lyon")});
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // The first opening: the files made by another program, their label sums not built yet (run
    // 0, timed apart), then the openings after it.
    std::vector<double> firsts, fulls;
    for (int i = 0; i <= runs; ++i) {
        const CompanyOpening opening = openCompanyView(shops, window);
        firsts.push_back(opening.firstRows);
        fulls.push_back(opening.full);
        if (i == 0) {
            record(prefix + QStringLiteral("_first_opening_first_rows_ms"), kShops * n, firsts.back(), "ms");
            record(prefix + QStringLiteral("_first_opening_full_ms"), kShops * n, fulls.back(), "ms");
            firsts.clear();
            fulls.clear();
        }
    }
    record(prefix + QStringLiteral("_first_rows_shown_ms"), kShops * n, median(firsts), "ms");
    record(prefix + QStringLiteral("_full_ms"), kShops * n, median(fulls), "ms");
    waitForTask(StockDatabase::instance().closeDatabase());
    for (const Boutique& shop : shops)
        QFile::remove(Paths::join(supportDir, shop.id + QStringLiteral(".db")));
}

// "Toute l'entreprise" over `kShops` server shops of one server, `n` lines each, as the screen reads
// them: from the page's opening until its first rows show, and until every shop's column is in
// (the server's connection made before, by a first opening not timed).
void measureServerCompanyOf(const QString& supportDir, const QString& server, int kShops, long long n,
                            int runs, const QString& prefix) {
    std::vector<Boutique> shops;
    for (int s = 0; s < kShops; ++s) {
        const QString id = QStringLiteral("%1-%2").arg(prefix).arg(s);
        makeShop(Paths::join(supportDir, id + QStringLiteral(".db")), n, false, s);
        moveToServer(server, id, id);
        waitForTask(StockDatabase::instance().closeDatabase());
        QFile::remove(Paths::join(supportDir, id + QStringLiteral(".db")));
        shops.push_back(
            Boutique{id, QStringLiteral("Boutique %1").arg(s + 1), QStringLiteral("Lyon"), server});
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    std::vector<double> firsts, fulls;
    for (int i = 0; i <= runs; ++i) {
        const CompanyOpening opening = openCompanyView(shops, window);
        if (i == 0)
            continue; // the connection made
        firsts.push_back(opening.firstRows);
        fulls.push_back(opening.full);
    }
    record(prefix + QStringLiteral("_first_rows_ms"), kShops * n, median(firsts), "ms");
    record(prefix + QStringLiteral("_full_ms"), kShops * n, median(fulls), "ms");
    psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique LIKE '%1-%'").arg(prefix));
}
} // namespace

void measureServerCompany(const QString& supportDir, const QString& server, int runs) {
    measureServerCompanyOf(supportDir, server, 50, 2000, runs,
                           QStringLiteral("company_view_50_server_shops"));
}

// 20 shops of `n` lines; 50 shops of `n` lines; 200 small shops (1,000 lines each).
void measureCompany(const QString& supportDir, long long n, int runs) {
    measureCompanyOf(supportDir, 20, n, runs, QStringLiteral("company_view"));
    measureCompanyOf(supportDir, 50, n, runs, QStringLiteral("company_view_50_shops"));
    measureCompanyOf(supportDir, 200, 1000, runs, QStringLiteral("company_view_200_small_shops"));
}

// A transfer of one unit of the most common label from the shop of every kind of `n` lines to a
// small shop, as the company view makes it (neither shop open: both files opened for it).
void measureTransfer(const QString& supportDir, long long n, int runs) {
    const QString from = QStringLiteral("transfer-from"), to = QStringLiteral("transfer-to");
    const QString fromPath = Paths::join(supportDir, from + QStringLiteral(".db"));
    QFile::remove(fromPath);
    if (!QFile::copy(Paths::join(supportDir, QStringLiteral("mixed.db")), fromPath))
        throw std::runtime_error("the shop of every kind could not be copied");
    const QString label = waitForTask(DatabaseWorker::instance().run([fromPath] {
        const BorrowedConnection connection(fromPath); // opened once (its sums made): not timed
        return textColumn(*connection, "SELECT libelle FROM articles GROUP BY libelle ORDER BY count(*) DESC "
                                       "LIMIT 1")
            .front();
    }));
    Boutique giving, receiving;
    giving.id = giving.nom = from;
    receiving.id = receiving.nom = to;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        waitForTask(transferStock(giving, receiving, label, 1, LocalDateTime::currentLocal(),
                                  QUuid::createUuid().toString(QUuid::WithoutBraces)));
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    record("transfer_ms", n, median(times), "ms");
    QFile::remove(fromPath);
    QFile::remove(Paths::join(supportDir, to + QStringLiteral(".db")));
}

} // namespace bench
