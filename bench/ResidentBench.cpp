// "resident": the memory a shop's four tabs leave the process holding, in a process of its own.
#include "BenchSupport.h"

namespace bench {

// In the child process: the shop `shopId` of `supportDir` opened as its screen opens it, each of
// its four tabs shown in turn until its list is whole (a tab's list goes with it), then the
// process's resident size printed ("resident <bytes>").
int residentAfterEveryTab(const QString& supportDir, const QString& shopId) {
    const BenchLocations locations(supportDir);
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        auto lines = std::make_shared<StockLines>(shopId);
        const ArticleListParams tabs[] = {
            kArticlesTab,
            {true, QStringLiteral("Ajouter un article"), false, false, EntryLine, std::nullopt},
            {true, QStringLiteral("Ajouter un achat"), false, false, PurchaseLine, std::nullopt},
            {true, QStringLiteral("Ajouter une vente"), false, false, SaleLine, std::nullopt},
        };
        for (const ArticleListParams& tab : tabs) {
            auto* view = openList(tab, lines, &window);
            waitUntilLoaded(view, 600000);
            view->table()->viewport()->repaint();
            delete view; // as the shop screen does on a tab change
        }
        // The last tab shown again: the screen keeps one list, the others' memory kept for reuse.
        auto* view = openList(tabs[3], lines, &window);
        waitUntilLoaded(view, 600000);
        std::printf("resident %.0f\n", residentBytes());
        std::fflush(stdout);
        delete view;
    }
    waitForTask(StockDatabase::instance().closeDatabase());
    return 0;
}

// The shop of every kind of `n` lines opened in a process of its own, `runs` times.
void measureResident(const QString& supportDir, long long n, int runs) {
    std::vector<double> sizes;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--resident-child"), supportDir, QStringLiteral("mixed")});
        if (!child.waitForFinished(900000) || child.exitCode() != 0)
            throw std::runtime_error("the process that opens the four tabs failed");
        const QByteArray output = child.readAllStandardOutput();
        const qsizetype at = output.lastIndexOf("resident ");
        if (at < 0)
            throw std::runtime_error("the process that opens the four tabs said no size");
        sizes.push_back(output.mid(at + 9).trimmed().split('\n').value(0).toDouble() / (1024.0 * 1024.0));
    }
    record("resident_mb_after_every_tab", n, median(sizes), "MB");
}

// A copy of the shop of every kind of `n` lines as another program (or an older version) leaves
// it: no label sums, index or history. Opened as the shop screen opens it (on "Articles") until its
// first screenful is drawn, then until every label shows its counted stock.
void measureForeignOpening(const QString& supportDir, long long n, int runs) {
    std::vector<double> articles, counted;
    for (int run = 0; run < runs; ++run) {
        const QString shop = QStringLiteral("foreign-%1").arg(run);
        const QString path = Paths::join(supportDir, shop + QStringLiteral(".db"));
        QFile::remove(path);
        if (!QFile::copy(Paths::join(supportDir, QStringLiteral("mixed.db")), path))
            throw std::runtime_error("the shop of every kind could not be copied");
        sqlite3* db = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("the copy could not be opened");
        exec(db, "DROP TABLE IF EXISTS sommes_par_libelle; DROP TABLE IF EXISTS historique; DROP TABLE IF "
                 "EXISTS historique_resume; DROP TABLE IF EXISTS transferts; DROP INDEX IF EXISTS "
                 "articles_libelle; DROP INDEX IF EXISTS articles_inventaire; DROP TRIGGER IF EXISTS "
                 "sommes_ajout; DROP TRIGGER IF EXISTS sommes_retrait; DROP TRIGGER IF EXISTS "
                 "sommes_changement_simple; DROP TRIGGER IF EXISTS sommes_changement; DROP TRIGGER IF EXISTS "
                 "historique_modification; DROP TRIGGER IF EXISTS historique_suppression; PRAGMA "
                 "user_version = 0");
        sqlite3_close(db);
        QWidget window;
        window.resize(1280, 800);
        window.show();
        auto lines = std::make_shared<StockLines>(shop);
        const OpeningTimes times = timeOpening(kArticlesTab, lines, &window);
        articles.push_back(times.firstRows);
        counted.push_back(times.whole);
        lines.reset();
        waitForTask(StockDatabase::instance().closeDatabase());
        QFile::remove(path);
    }
    record("first_open_foreign_first_rows_shown_ms", n, median(articles), "ms");
    // Until every label shows its counted stock (the sums and indexes built, the list read).
    record("first_open_foreign_counted_ms", n, median(counted), "ms");
}

} // namespace bench
