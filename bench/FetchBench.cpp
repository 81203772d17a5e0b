// "fetch": a list's query read into lines, against a bare SQLite loop.
#include "BenchSupport.h"

namespace bench {

// Makes the shop of every kind, and measures its reads when `measure`.
void measureFetch(const QString& supportDir, long long n, int runs, bool measure) {
    const QString path = Paths::join(supportDir, QStringLiteral("mixed.db"));
    makeShop(path, n, false);
    AppState::instance().selectedBoutiqueId.set(QStringLiteral("mixed"));
    if (!measure)
        return;
    struct Query {
        const char* name;
        FetchParams params;
    };
    const Query queries[] = {
        {"fetch_plain",
         FetchParams{false, std::nullopt, false, 1, QStringLiteral("mixed"), std::nullopt, std::nullopt}},
        {"fetch_aggregated", FetchParams{true, QStringList{QStringLiteral("libelle")}, false, std::nullopt,
                                         QStringLiteral("mixed"), std::nullopt, std::nullopt}},
    };
    const std::shared_ptr<ShopStore> store = openShopStore(QStringLiteral("mixed"), std::nullopt);
    for (const Query& query : queries) {
        const BuiltStatement built = buildFetchStatement(query.params);
        waitForTask(store->fetch(query.params)); // warm the cache and the connection
        bareLoopMs(path, built.sql, built.values);
        std::vector<double> app, bare;
        double worst = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const std::vector<Article> lines = waitForTask(store->fetch(query.params)).lines;
            app.push_back(timer.nsecsElapsed() / 1e6); // freeing the lines is not part of the fetch
            bare.push_back(bareLoopMs(path, built.sql, built.values));
            worst = std::max(worst, app.back() / bare.back());
        }
        record(QString::fromLatin1(query.name) + "_ms", n, median(app), "ms");
        record(QString::fromLatin1(query.name) + "_bare_sqlite_ms", n, median(bare), "ms");
        record(QString::fromLatin1(query.name) + "_ratio", n, median(app) / median(bare), "x");
        // The ratio of the slowest run against its own bare loop: the target holds in every run.
        record(QString::fromLatin1(query.name) + "_ratio_worst", n, worst, "x");
        // Best run against best run: both reads swing between two speeds from run to run on a
        // busy machine, which moves the median ratio more than either read changes.
        record(QString::fromLatin1(query.name) + "_ratio_best", n,
               *std::min_element(app.begin(), app.end()) / *std::min_element(bare.begin(), bare.end()), "x");
    }
    waitForTask(StockDatabase::instance().closeDatabase());
}

} // namespace bench
