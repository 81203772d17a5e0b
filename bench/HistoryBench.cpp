// "history": what the trace of every change costs a save.
#include "BenchSupport.h"

#include "db/ShopHistory.h"

namespace bench {

// A change of a line of the shop of every kind of `n` lines ("Enregistrer" after F2), through its
// store as the window makes it: the median with the shop's history kept, the same without (its
// triggers taken off, then put back), and the difference.
void measureHistory(const QString& supportDir, long long n, int runs) {
    const QString shop = QStringLiteral("history");
    const QString path = Paths::join(supportDir, shop + QStringLiteral(".db"));
    QFile::remove(path);
    if (!QFile::copy(Paths::join(supportDir, QStringLiteral("mixed.db")), path))
        throw std::runtime_error("the shop of every kind could not be copied");
    const std::shared_ptr<ShopStore> store = openShopStore(shop, std::nullopt);
    // Sales spread over the shop, newest to oldest.
    const std::vector<Article> lines = waitForTask(store->run([](StockStore& stockStore) {
        FetchParams sales;
        sales.type = SaleLine;
        std::vector<Article> all = stockStore.fetch(sales).lines;
        std::vector<Article> picked;
        const std::size_t step = std::max<std::size_t>(all.size() / 200, 1);
        for (std::size_t i = 0; i < all.size(); i += step)
            picked.push_back(all[i]);
        return picked;
    }));
    const auto saves = [&](int count) {
        std::vector<double> times;
        for (int i = 0; i < count; ++i) {
            Article changed = lines[static_cast<std::size_t>(i) % lines.size()];
            changed.quantite -= 1;
            QElapsedTimer timer;
            timer.start();
            waitForTask(store->write(LineWrite{LineWrite::Update, changed, std::nullopt}, {}));
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        return median(times);
    };
    const auto tracing = [&](bool on) {
        waitForTask(DatabaseWorker::instance().run([path, on] {
            const BorrowedConnection connection(path);
            if (on)
                ShopHistory::ensure(*connection);
            else
                ShopHistory::stopTracing(*connection);
        }));
    };
    const int count = std::max(50, runs * 40);
    std::vector<double> with, without;
    for (int run = 0; run < runs; ++run) {
        with.push_back(saves(count));
        tracing(false);
        without.push_back(saves(count));
        tracing(true);
    }
    record("history_save_with_trace_ms", n, median(with), "ms");
    record("history_save_without_trace_ms", n, median(without), "ms");
    record("history_overhead_save_ms", n, median(with) - median(without), "ms");
    waitForTask(StockDatabase::instance().closeDatabase());
    QFile::remove(path);
}

} // namespace bench
