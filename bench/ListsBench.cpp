// "view", "offline", "switch", "articles": the lists as a user sees them.
#include "BenchSupport.h"

namespace bench {

void measureView(const QString& supportDir, long long n, int runs) {
    makeShop(Paths::join(supportDir, QStringLiteral("flat.db")), n, true);
    AppState::instance().selectedBoutiqueId.set(QStringLiteral("flat"));
    auto lines = std::make_shared<StockLines>(QStringLiteral("flat"));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // The first open also gives an existing file its label index: not part of the times. The
    // memory a line takes is measured on it: what the program's allocations hold, and what the
    // process's resident size grew by (the larger: the allocator keeps pages it was given).
    double perLine = 0;
    double residentPerLine = 0;
    {
        const double before = heldBytes();
        const double residentBefore = residentBytes();
        auto* view = new ArticleListView(flatList(), lines, &window);
        waitUntilLoaded(view);
        perLine = (heldBytes() - before) / static_cast<double>(n);
        residentPerLine = (residentBytes() - residentBefore) / static_cast<double>(n);
        delete view;
    }

    std::vector<double> firsts, shows, blocked;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        BlockedLoopProbe probe;
        auto* view = openList(flatList(), lines, &window);
        probe.tick();
        waitForFirstScreenful(view);
        firsts.push_back(timer.nsecsElapsed() / 1e6);
        if (!QTest::qWaitFor([&] { return !view->isLoading() && view->model()->rowCount() == n; }, 120000))
            throw std::runtime_error("the list did not show every line");
        shows.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
        probe.tick();
        blocked.push_back(probe.longest());

        if (i == runs - 1) {
            // A click on a column title until the sorted rows are in, by label and by quantity,
            // each way; the window's longest wait meanwhile.
            {
                QHeaderView* header = view->table()->horizontalHeader();
                std::vector<double> sorts;
                BlockedLoopProbe sortProbe;
                for (int k = 0; k < std::max(runs, 2); ++k)
                    for (const auto column : {ArticleTableModel::Label, ArticleTableModel::Quantity}) {
                        bool done = false;
                        auto connection =
                            QObject::connect(view->model(), &ArticleTableModel::sorted, [&] { done = true; });
                        QElapsedTimer t;
                        t.start();
                        header->setSortIndicator(view->model()->columnOf(column),
                                                 k % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
                        if (!QTest::qWaitFor([&] { return done; }, 120000))
                            throw std::runtime_error("the list was not sorted");
                        view->table()->viewport()->repaint();
                        sorts.push_back(t.nsecsElapsed() / 1e6);
                        QObject::disconnect(connection);
                    }
                sortProbe.tick();
                record("sort_ms", n, median(sorts), "ms");
                record("sort_longest_blocked_loop_ms", n, sortProbe.longest(), "ms");
                header->setSortIndicator(-1, Qt::AscendingOrder);
            }
            // The CSV export of the whole list, until its file is written; the window's longest wait.
            {
                std::vector<double> exports;
                BlockedLoopProbe exportProbe;
                for (int k = 0; k < std::max(runs, 2); ++k) {
                    QString error = QStringLiteral("not finished");
                    QElapsedTimer t;
                    t.start();
                    auto* exporting = ListExport::start(view->model(), &window, QStringLiteral("Bench"),
                                                        QStringLiteral("Liste"));
                    QObject::connect(exporting, &ListExport::finished,
                                     [&](const QString&, const QString& e) { error = e; });
                    if (!QTest::qWaitFor([&] { return error != QLatin1String("not finished"); }, 120000) ||
                        !error.isEmpty())
                        throw std::runtime_error("the export failed: " + error.toStdString());
                    exports.push_back(t.nsecsElapsed() / 1e6);
                }
                exportProbe.tick();
                record("export_csv_ms", n, median(exports), "ms");
                record("export_csv_longest_blocked_loop_ms", n, exportProbe.longest(), "ms");
            }
            // One keystroke in the label search: typing "r", "ri", "riz", then deleting back.
            auto* search = view->findChild<QLineEdit*>(QStringLiteral("labelSearch"));
            std::vector<double> keys;
            for (int k = 0; k < 3; ++k) {
                for (const char* key : {"r", "i", "z"}) {
                    QElapsedTimer t;
                    t.start();
                    QTest::keyClicks(search, QString::fromLatin1(key));
                    keys.push_back(t.nsecsElapsed() / 1e6);
                }
                for (int back = 0; back < 3; ++back) {
                    QElapsedTimer t;
                    t.start();
                    QTest::keyClick(search, Qt::Key_Backspace);
                    keys.push_back(t.nsecsElapsed() / 1e6);
                }
            }
            record("filter_keystroke_median_ms", n, median(keys), "ms");
            record("filter_keystroke_max_ms", n, *std::max_element(keys.begin(), keys.end()), "ms");

            // "Enregistrer" until the table shows the new line.
            std::vector<double> saves, reloads;
            for (int s = 0; s < std::max(runs, 5); ++s) {
                // The same list read again without a write, for comparison.
                QElapsedTimer reload;
                reload.start();
                waitForTask(view->reload());
                reloads.push_back(reload.nsecsElapsed() / 1e6);

                saves.push_back(saveUntilShown(view, savedLabel(QStringLiteral("Nouveau %1").arg(s), s)));
            }
            record("reload_until_shown_ms", n, median(reloads), "ms");
            record("save_until_shown_ms", n, median(saves), "ms");
            record("save_minus_reload_ms", n, median(saves) - median(reloads), "ms");
        }
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    record("first_rows_shown_ms", n, median(firsts), "ms");
    record("show_until_table_full_ms", n, median(shows), "ms");
    record("show_longest_blocked_loop_ms", n, median(blocked), "ms");
    record("memory_per_line_bytes", n, perLine, "bytes");
    record("resident_per_line_bytes", n, residentPerLine, "bytes");
    waitForTask(StockDatabase::instance().closeDatabase());
}

// A server shop's till with its server away: its copy of the shop (the one-kind shop's lines) in
// its journal, the list read from it, then "Enregistrer" until the table shows the new line, the
// line journaled and made in the copy.
void measureOffline(const QString& supportDir, long long n, int runs) {
    const QString shop = QStringLiteral("bench-offline");
    const QString journalPath = ShopJournal::filePath(shop);
    QDir().mkpath(QFileInfo(journalPath).absolutePath());
    QFile::remove(journalPath);
    if (!QFile::copy(Paths::join(supportDir, QStringLiteral("flat.db")), journalPath))
        throw std::runtime_error("the copy of the shop could not be made");
    waitForTask(DatabaseWorker::instance().run([journalPath] {
        ConnectionPtr journal = ShopJournal::open(journalPath);
        inTransaction(*journal, "BEGIN IMMEDIATE", [&] { ShopJournal::markCopyFilled(*journal); });
    }));
    // A server that cannot be reached: the first read turns to the copy.
    auto lines = std::make_shared<StockLines>(std::make_shared<ServerShopStore>(
        shop,
        QStringLiteral("host=/nonexistent-boutiquier-bench dbname=boutiquier user=caisse connect_timeout=1"),
        journalPath));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    QElapsedTimer opening;
    opening.start();
    auto* view = openList(flatList(), lines, &window);
    if (!QTest::qWaitFor([&] { return !view->isLoading() && view->model()->rowCount() >= n; }, 600000))
        throw std::runtime_error("the copy did not show every line: " +
                                 view->model()->list()->failure().toStdString());
    record("offline_show_until_table_full_ms", n, opening.nsecsElapsed() / 1e6, "ms");
    record("offline_save_until_shown_ms", n, medianSaveUntilShown(view, QStringLiteral("Hors ligne"), runs),
           "ms");
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lines.reset();
    waitForTask(DatabaseWorker::instance().run([] { ConnectionFactory::instance().closeAll(); }));
}

// "Achats" opened, "Ventes" 50 ms later, in the shop of every kind: until "Ventes" shows rows.
void measureSwitch(long long n, int runs, std::shared_ptr<StockLines> lines, const char* figure) {
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const ArticleListParams purchases{true,        QStringLiteral("Ajouter un achat"), false, false, 1,
                                      std::nullopt};
    const ArticleListParams sales{true, QStringLiteral("Ajouter une vente"), false, false, 2, std::nullopt};
    std::vector<double> switches;
    for (int i = 0; i < runs; ++i) {
        auto* first = new ArticleListView(purchases, lines, &window);
        first->show();
        QTest::qWait(50);
        QElapsedTimer timer;
        timer.start();
        delete first; // as the shop screen does on a tab change
        auto* second = openList(sales, lines, &window);
        waitForFirstScreenful(second);
        switches.push_back(timer.nsecsElapsed() / 1e6);
        waitUntilLoaded(second);
        delete second;
    }
    record(figure, n, median(switches), "ms");
}

// "Articles" and the critical page opened in the shop of every kind: until the first screenful,
// until the whole list.
void measurePerLabel(long long n, int runs, std::shared_ptr<StockLines> lines, const char* prefix) {
    QWidget window;
    window.resize(1280, 800);
    window.show();
    for (const auto& [params, name] :
         {std::pair{kArticlesTab, "articles"}, std::pair{kCriticalPage, "critical"}}) {
        std::vector<double> firsts, wholes;
        for (int i = 0; i < runs; ++i) {
            const OpeningTimes times = timeOpening(params, lines, &window);
            firsts.push_back(times.firstRows);
            wholes.push_back(times.whole);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        record(QStringLiteral("%1%2_first_rows_shown_ms")
                   .arg(QString::fromLatin1(prefix), QString::fromLatin1(name)),
               n, median(firsts), "ms");
        record(
            QStringLiteral("%1%2_until_whole_ms").arg(QString::fromLatin1(prefix), QString::fromLatin1(name)),
            n, median(wholes), "ms");
    }
}

} // namespace bench
