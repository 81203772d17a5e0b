// Measures Boutiquier at N stock lines against SQLite itself. Prints a table for people and one JSON
// line per figure for scripts; exits non-zero only when it could not measure or was asked wrongly
// (`boutiquier_bench --help` lists the options and parts). The shops are made by makeShop; company
// reads 20 shops of 100,000 lines whatever N, import a file of 100,000 lines.
#include "BenchSupport.h"

using namespace bench;

namespace {
constexpr const char* kUsage =
    "Measures Boutiquier at N stock lines against SQLite itself; a table for people and one JSON line\n"
    "per figure for scripts.\n"
    "\n"
    "  boutiquier_bench [--runs R] [--data shop|uniform] [--only PARTS] [N ...]\n"
    "\n"
    "  N                 the shop sizes (100000 1000000 by default)\n"
    "  --runs R          runs per figure, their median kept (5 by default)\n"
    "  --data KIND       shop (as a shop's lines, by default) or uniform\n"
    "  --only PARTS      some parts alone, split by commas: fetch, switch, articles, view, offline,\n"
    "                    server, replay, company, import, transfer, start, resident, history,\n"
    "                    foreign (server, replay and company's server shops need BOUTIQUIER_BENCH_PG,\n"
    "                    set by scripts/bench.sh; server also measures over TLS with\n"
    "                    BOUTIQUIER_BENCH_PG_TLS and _CA)\n"
    "  --help            this text\n";
constexpr std::array<const char*, 14> kParts{"fetch",  "switch",   "articles", "view",   "offline",
                                             "server", "replay",   "company",  "import", "transfer",
                                             "start",  "resident", "history",  "foreign"};
} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    keepFreedMemoryForReuse(); // as the application does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--resident-child") == 0) {
        const int status =
            residentAfterEveryTab(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        DatabaseWorker::shutdown();
        return status;
    }
    std::vector<long long> sizes;
    int runs = 5;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--data") == 0 && i + 1 < argc)
            benchData = qstrcmp(argv[++i], "uniform") == 0 ? BenchData::Uniform : BenchData::Shop;
        else if (qstrcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
        else if (const long long n = atoll(argv[i]); n > 0)
            sizes.push_back(n);
        else {
            // An option it does not know is never taken for a size of 0.
            std::fprintf(stderr, "boutiquier_bench: unknown argument \"%s\"\n\n%s", argv[i], kUsage);
            return 2;
        }
    }
    for (const QString& part : only)
        if (std::find(kParts.begin(), kParts.end(), part.toStdString()) == kParts.end()) {
            std::fprintf(stderr, "boutiquier_bench: unknown part \"%s\"\n\n%s", qPrintable(part), kUsage);
            return 2;
        }
    if (sizes.empty())
        sizes = {100'000, 1'000'000};
    try {
        QTemporaryDir root;
        const QString support = root.filePath(QStringLiteral("support"));
        QDir().mkpath(support);
        // The shops of the benchmark live in the temporary folder.
        const BenchLocations locations(support);
        std::printf("%-34s %-11s %12s\n", "figure", "lines", "median");
        const QString server = qEnvironmentVariable("BOUTIQUIER_BENCH_PG");
        // The same cluster over TCP with TLS (BOUTIQUIER_BENCH_PG_TLS, its authority in
        // BOUTIQUIER_BENCH_PG_CA): the till's copy and a save timed over it too.
        const TlsServer tls{qEnvironmentVariable("BOUTIQUIER_BENCH_PG_TLS"),
                            qEnvironmentVariable("BOUTIQUIER_BENCH_PG_CA")};
        auto wanted = [&](const char* part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
        for (long long n : sizes) {
            // The shop of every kind, which the next two parts read too.
            measureFetch(support, n, runs, wanted("fetch"));
            if (wanted("switch"))
                measureSwitch(n, runs, std::make_shared<StockLines>(QStringLiteral("mixed")),
                              "switch_until_shown_ms");
            if (wanted("articles"))
                measurePerLabel(n, runs, std::make_shared<StockLines>(QStringLiteral("mixed")), "");
            waitForTask(StockDatabase::instance().closeDatabase());
            if (wanted("resident"))
                measureResident(support, n, runs);
            if (wanted("history"))
                measureHistory(support, n, runs);
            if (wanted("foreign"))
                measureForeignOpening(support, n, runs);
            if (wanted("view"))
                measureView(support, n, runs);
            else if (wanted("server")) // the one-kind shop it moves
                makeShop(Paths::join(support, QStringLiteral("flat.db")), n, true);
            if (wanted("offline")) {
                if (!wanted("view") && !wanted("server"))
                    makeShop(Paths::join(support, QStringLiteral("flat.db")), n, true);
                measureOffline(support, n, runs);
            }
            if (!server.isEmpty() && wanted("server"))
                measureServer(server, tls, n, runs);
            if (!server.isEmpty() && wanted("replay") && n == sizes.back())
                measureReplay(server, runs);
        }
        if (wanted("company"))
            measureCompany(support, 100'000, runs);
        if (wanted("company") && !server.isEmpty())
            measureServerCompany(support, server, runs);
        if (wanted("import"))
            measureImport(support, sizes.back(), runs);
        if (wanted("transfer"))
            measureTransfer(support, sizes.back(), runs);
        if (wanted("start"))
            measureStart(root.filePath(QStringLiteral("home")), runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "could not measure: %s\n", error.what());
        ServerWorker::shutdown();
        DatabaseWorker::shutdown();
        return 1;
    }
    for (const Figure& f : figures)
        std::printf("{\"name\":\"%s\",\"n\":%lld,\"median\":%.3f,\"unit\":\"%s\",\"data\":\"%s\"}\n",
                    f.name.toUtf8().constData(), f.n, f.median, f.unit.toUtf8().constData(),
                    benchData == BenchData::Shop ? "shop" : "uniform");
    ServerWorker::shutdown();
    DatabaseWorker::shutdown();
    return 0;
}
