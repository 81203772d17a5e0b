// "server", "replay": a server shop's lists and a till's journal sent.
#include "BenchSupport.h"

namespace bench {

// The same shops on a PostgreSQL server (BOUTIQUIER_BENCH_PG, set by scripts/bench.sh): moving one
// there, its lists read beside psql copying the same query to /dev/null, and a save until shown
// (also over TLS when the cluster gives it).
// A till's journal of 1,000 waiting writes (sales) sent to the server once it answers, until the
// last is confirmed.
// The `i`-th sale of a replayed journal.
Article replayedSale(int i) {
    Article sale = blankArticle();
    sale.libelle = benchLabel(i % 800);
    sale.quantite = -1 - i % 3;
    sale.prix = 2.5;
    sale.type = SaleLine;
    return sale;
}

void measureReplay(const QString& server, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const QString shop =
            QStringLiteral("bench-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        waitForTask(DatabaseWorker::instance().run([shop] {
            ConnectionPtr journal = ShopJournal::open(ShopJournal::filePath(shop));
            inTransaction(*journal, "BEGIN IMMEDIATE", [&] {
                for (int i = 0; i < 1000; ++i)
                    ShopJournal::append(*journal, {LineWrite::Insert, replayedSale(i), std::nullopt}, {});
            });
        }));
        std::int64_t waiting = -1;
        auto sender =
            JournalSender::make(shop, server, {[&](std::int64_t left) { waiting = left; }, {}, {}, {}});
        QElapsedTimer timer;
        timer.start();
        sender->sendNow();
        if (!QTest::qWaitFor([&] { return waiting == 0 && !sender->isSending(); }, 120000))
            throw std::runtime_error("the journal was not sent");
        times.push_back(timer.nsecsElapsed() / 1e6);
        psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique = '%1'").arg(shop));
    }
    record("offline_replay_1000_ms", 1000, median(times), "ms");

    // The same journal of a till whose shop is open, its sales shown from the copy: "Réessayer"
    // until the band goes (sent, the copy read again, the list from the server); the window's
    // longest wait meanwhile.
    std::vector<double> opens, blocked;
    for (int run = 0; run < runs; ++run) {
        const QString shop =
            QStringLiteral("bench-journal-open-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString journalPath = ShopJournal::filePath(shop);
        waitForTask(DatabaseWorker::instance().run([journalPath] {
            ConnectionPtr journal = ShopJournal::open(journalPath);
            inTransaction(*journal, "BEGIN IMMEDIATE", [&] { ShopJournal::markCopyFilled(*journal); });
            for (int i = 0; i < 1000; ++i)
                ShopJournal::writeOffline(*journal, {LineWrite::Insert, replayedSale(i), std::nullopt}, {});
        }));
        auto store = std::make_shared<ServerShopStore>(shop, server, journalPath);
        auto lines = std::make_shared<StockLines>(store);
        QWidget window;
        window.resize(1280, 800);
        window.show();
        const ArticleListParams sales{true,        QStringLiteral("Ajouter une vente"), false, false, 2,
                                      std::nullopt};
        auto* view = openList(sales, lines, &window);
        waitUntilLoaded(view);
        BlockedLoopProbe probe;
        QElapsedTimer timer;
        timer.start();
        store->sync()->retryNow();
        if (!QTest::qWaitFor(
                [&] {
                    return store->sync()->state().value().phase == SyncState::Phase::UpToDate &&
                           !view->isLoading();
                },
                120000))
            throw std::runtime_error("the open shop's journal was not sent");
        opens.push_back(timer.nsecsElapsed() / 1e6);
        blocked.push_back(probe.longest());
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        lines.reset();
        store.reset();
        psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique = '%1'").arg(shop));
    }
    record("offline_replay_1000_shop_open_ms", 1000, median(opens), "ms");
    record("offline_replay_1000_longest_blocked_loop_ms", 1000, median(blocked), "ms");
}

// A till of the shop `flat` reaching the server over TCP with TLS, its certificate checked: its
// first copy of the shop read in (a journal of its own), then "Enregistrer" until the table shows
// the line, as over the socket.
void measureOverTls(const TlsServer& tls, const QString& flat, long long n, int runs) {
    ServerAuthority::store(tls.connection, tls.authority);
    const QString journalPath = ShopJournal::filePath(flat + QStringLiteral("-tls"));
    auto store = std::make_shared<ServerShopStore>(flat, tls.connection, journalPath);
    auto lines = std::make_shared<StockLines>(store);
    QElapsedTimer copying;
    copying.start();
    lines->labels(); // the shop opened
    auto copied = [&] {
        return waitForTask(DatabaseWorker::instance().run(
            [journalPath] { return ShopJournal::copyFilled(*ShopJournal::open(journalPath)); }));
    };
    if (!QTest::qWaitFor(copied, 600000))
        throw std::runtime_error("the till's copy was not read over TLS");
    record("server_copy_to_till_tls_ms", n, copying.nsecsElapsed() / 1e6, "ms");
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto* view = openList(flatList(), lines, &window);
    if (!QTest::qWaitFor([&] { return !view->isLoading() && view->model()->rowCount() >= n; }, 600000))
        throw std::runtime_error("the server list did not show every line over TLS");
    record("server_save_until_shown_tls_ms", n, medianSaveUntilShown(view, QStringLiteral("Chiffré"), runs),
           "ms");
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sales saved one after the other while the till's first copy of the shop is read: the longest
// until its lists show it, and how many.
QCoro::Task<std::pair<double, int>> salesDuringFirstCopy(std::shared_ptr<StockLines> lines,
                                                         std::shared_ptr<ShopSync> sync) {
    double longest = 0;
    int saved = 0;
    while (sync->state().value().phase == SyncState::Phase::FirstCopy) {
        Article sale = blankArticle();
        sale.libelle = QStringLiteral("Vente pendant la copie");
        sale.quantite = -1;
        sale.prix = 2.5;
        sale.type = SaleLine;
        QElapsedTimer saving;
        saving.start();
        auto writing = lines->insert(sale);
        co_await std::move(writing);
        longest = std::max(longest, saving.nsecsElapsed() / 1e6);
        ++saved;
    }
    co_return std::pair{longest, saved};
}

void measureServer(const QString& server, const TlsServer& tls, long long n, int runs) {
    const QString suffix = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString mixed = QStringLiteral("bench-mixed-") + suffix,
                  flat = QStringLiteral("bench-flat-") + suffix;
    record("move_to_server_ms", n, moveToServer(server, QStringLiteral("mixed"), mixed), "ms");
    moveToServer(server, QStringLiteral("flat"), flat);
    waitForTask(StockDatabase::instance().closeDatabase());
    psqlMs(server, QStringLiteral("VACUUM ANALYZE boutiquier_lignes"));

    struct Query {
        const char* name;
        FetchParams params;
    };
    const Query queries[] = {
        {"fetch_server_plain", FetchParams{false, std::nullopt, false, 1, mixed, std::nullopt, std::nullopt}},
        {"fetch_server_aggregated", FetchParams{true, QStringList{QStringLiteral("libelle")}, false,
                                                std::nullopt, mixed, std::nullopt, std::nullopt}},
    };
    const double psqlStart = psqlMs(server, QStringLiteral("SELECT 1"));
    double worstRatio = 0;
    for (const Query& query : queries) {
        const BuiltStatement built = buildServerFetchStatement(query.params);
        const QString copy =
            QStringLiteral("COPY (") + withValues(built.sql, built.values) + QStringLiteral(") TO STDOUT");
        auto fetch = [&] {
            // As a list reads it: its first screenful handed over early, the read interruptible.
            auto reading = ServerWorker::instance().run([server, params = query.params] {
                ReadInterruption interruption;
                ReadOptions options;
                options.interruption = &interruption;
                options.firstRowCount = StockLines::kFirstRows;
                options.firstRows = [](FetchedLines) {};
                return ServerStore(serverConnection(server), params.shopId)
                    .fetch(params, options)
                    .lines.size();
            });
            return waitForTask(std::move(reading));
        };
        fetch(); // the connection made and the server's cache warm
        std::vector<double> app, bare;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            fetch();
            app.push_back(timer.nsecsElapsed() / 1e6);
            // psql's own start and connection are not part of its copy.
            bare.push_back(std::max(1.0, psqlMs(server, copy) - psqlStart));
        }
        record(QString::fromLatin1(query.name) + "_ms", n, median(app), "ms");
        record(QString::fromLatin1(query.name) + "_psql_copy_ms", n, median(bare), "ms");
        record(QString::fromLatin1(query.name) + "_ratio", n, median(app) / median(bare), "x");
        worstRatio = std::max(worstRatio, median(app) / median(bare));
    }
    // The figure held to its target (1.5): the higher of the two lists'.
    record("fetch_server_ratio", n, worstRatio, "x");

    // A till opening the shop for the first time: its copy of the shop read from the server into
    // its journal, in the background, until it is in.
    {
        const QString journalPath = ShopJournal::filePath(flat);
        QElapsedTimer copying;
        copying.start();
        auto till = std::make_shared<StockLines>(flat, server);
        till->labels(); // the shop opened
        auto copied = [&] {
            return waitForTask(DatabaseWorker::instance().run(
                [journalPath] { return ShopJournal::copyFilled(*ShopJournal::open(journalPath)); }));
        };
        if (!QTest::qWaitFor(copied, 600000))
            throw std::runtime_error("the till's copy was not read");
        record("server_copy_to_till_ms", n, copying.nsecsElapsed() / 1e6, "ms");
        // The till leaves the shop; another client adds 1,000 lines; the till opens the shop again
        // and takes what changed, until its copy holds them.
        till.reset();
        std::vector<double> catchUps;
        for (int run = 0; run < runs; ++run) {
            psqlMs(server,
                   QStringLiteral("INSERT INTO boutiquier_lignes (boutique, id, libelle, quantite, prix, "
                                  "date, type) SELECT '%1', 100000000 + %2 * 1000 + g, 'Rattrapage ' || g, "
                                  "-1, 2, '2024-05-17T10:00:00.000', 2 FROM generate_series(1, 1000) g")
                       .arg(flat)
                       .arg(run));
            const QString expected = QString::number(
                ServerConnection(server)
                    .query("SELECT count(*) FROM boutiquier_lignes WHERE boutique = $1", {flat})
                    .integer(0, 0));
            auto held = [&] {
                return waitForTask(DatabaseWorker::instance().run([journalPath] {
                    return textColumn(*ShopJournal::open(journalPath),
                                      "SELECT CAST(count(*) AS TEXT) FROM articles")
                        .front();
                }));
            };
            QElapsedTimer catchingUp;
            catchingUp.start();
            auto again = std::make_shared<StockLines>(flat, server);
            again->labels(); // the shop opened
            if (!QTest::qWaitFor([&] { return held() == expected; }, 600000))
                throw std::runtime_error("the till's copy did not take the changes");
            catchUps.push_back(catchingUp.nsecsElapsed() / 1e6);
        }
        record("server_catch_up_1000_ms", n, median(catchUps), "ms");
    }
    // The lists read the till's copy from here on.
    // "Enregistrer" on a server shop until the table shows the new line (its whole list open).
    auto lines = std::make_shared<StockLines>(flat, server);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const double heldBefore = heldBytes();
    QElapsedTimer opening;
    opening.start();
    auto* view = openList(flatList(), lines, &window);
    waitForFirstScreenful(view);
    record("server_first_rows_shown_ms", n, opening.nsecsElapsed() / 1e6, "ms");
    if (!QTest::qWaitFor([&] { return !view->isLoading() && view->model()->rowCount() >= n; }, 600000))
        throw std::runtime_error("the server list did not show every line");
    const double shown = opening.nsecsElapsed() / 1e6;
    record("server_show_until_table_full_ms", n, shown, "ms");
    record("server_memory_per_line_bytes", n, (heldBytes() - heldBefore) / static_cast<double>(n), "bytes");
    // psql copying the same list's query, for the target (≤ 1.5 × psql).
    {
        FetchParams sameList;
        sameList.type = flatKind();
        sameList.shopId = flat;
        const BuiltStatement built = buildServerFetchStatement(sameList);
        std::vector<double> copies;
        copies.reserve(static_cast<std::size_t>(runs));
        for (int i = 0; i < runs; ++i)
            copies.push_back(
                std::max(1.0, psqlMs(server, QStringLiteral("COPY (") + withValues(built.sql, built.values) +
                                                 QStringLiteral(") TO STDOUT")) -
                                  psqlStart));
        record("server_show_psql_copy_ms", n, median(copies), "ms");
        record("server_show_ratio", n, shown / median(copies), "x");
    }
    record("server_save_until_shown_ms", n, medianSaveUntilShown(view, QStringLiteral("Au serveur"), runs),
           "ms");
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lines.reset();
    // The other shop, once this till holds its copy (read whole the first time it is opened).
    // Meanwhile: how soon the entry form knows the shop's labels (one of the shop's most sold, not
    // the sales' own), and the longest a sale saved meanwhile takes until its list shows it (sales
    // saved one after the other while the copy is read).
    {
        QElapsedTimer opened;
        opened.start();
        auto opening = std::make_shared<StockLines>(mixed, server);
        const std::shared_ptr<ShopSync> sync = opening->store()->sync();
        const std::shared_ptr<const ShopLabels> labels = opening->labels();
        auto sales =
            opening->list(FetchParams{false, std::nullopt, false, 2, mixed, std::nullopt, std::nullopt});
        if (!QTest::qWaitFor([&] { return sales->state() == StockList::State::Complete; }, 60000))
            throw std::runtime_error("the till's sales were not shown");
        auto selling = salesDuringFirstCopy(opening, sync);
        if (!QTest::qWaitFor([&] { return labels->contains(benchLabel(0)); }, 600000))
            throw std::runtime_error("the till did not know the shop's labels");
        record("server_first_copy_labels_known_ms", n, opened.nsecsElapsed() / 1e6, "ms");
        const auto [longest, saved] = waitForTask(std::move(selling));
        record("server_sale_during_first_copy_longest_ms", n, longest, "ms");
        record("server_sales_during_first_copy", n, saved, "sales");
        if (!QTest::qWaitFor([&] { return sync->state().value().phase == SyncState::Phase::UpToDate; },
                             600000))
            throw std::runtime_error("the till's copy of the other shop was not read");
    }
    measureSwitch(n, runs, std::make_shared<StockLines>(mixed, server), "server_switch_until_shown_ms");
    measurePerLabel(n, runs, std::make_shared<StockLines>(mixed, server), "server_");
    if (!tls.connection.isEmpty())
        measureOverTls(tls, flat, n, runs);
    // A shop's lines taken off the server (the last step of "Rapatrier", or a script).
    record("server_remove_shop_ms", n,
           psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique = '%1'").arg(flat)) -
               psqlStart,
           "ms");
    psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique = '%1'").arg(mixed));
}

} // namespace bench
