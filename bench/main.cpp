// Measures Boutiquier at N stock lines against SQLite itself. Prints a table for people and one JSON
// line per figure for scripts; exits non-zero only when it could not measure or was asked wrongly
// (`boutiquier_bench --help` lists the options and parts). The shops are made by makeShop; company
// reads 20 shops of 100,000 lines whatever N, import a file of 100,000 lines.
#include "core/AppState.h"
#include "core/MemoryTuning.h"
#include "core/Paths.h"
#include "core/WaitForTask.h"
#include "db/ArticleQueries.h"
#include "db/ArticleSchema.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ReadInterruption.h"
#include "db/ServerConnections.h"
#include "db/ServerQueries.h"
#include "db/ShopJournal.h"
#include "db/ShopSnapshot.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"
#include "model/CsvImport.h"
#include "screens/company/CompanyScreen.h"
#include "screens/company/CompanyTableModel.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ListExport.h"
#include "store/CompanyStock.h"
#include "store/JournalSender.h"
#include "store/OpenShopStore.h"
#include "store/ServerShopStore.h"
#include "store/ShopSync.h"
#include "store/StockLines.h"
#include "store/StockTransfer.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
struct Figure {
    QString name;
    long long n;
    double median;
    QString unit;
};
std::vector<Figure> figures;

void record(const QString& name, long long n, double value, const QString& unit) {
    figures.push_back({name, n, value, unit});
    std::printf("%-34s N=%-9lld %12.3f %s\n", name.toUtf8().constData(), n, value, unit.toUtf8().constData());
    std::fflush(stdout);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "sqlite error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// How the bench's shops are made: as a shop's lines come (the default), or as the bench made them
// until now (kept to compare figures with earlier ones).
enum class BenchData { Shop, Uniform };
BenchData benchData = BenchData::Shop;
// The kind of every line of the shop that fills one list, and that list.
std::int64_t flatKind() {
    return benchData == BenchData::Shop ? 2 : 0;
}

const char* const words[] = {"Riz",  "Farine", "Sucre",  "Crème", "Café", "Thé",    "Pâtes", "Huile",
                             "Œufs", "Pâté",   "Épices", "Sel",   "Lait", "Beurre", "Miel",  "Noix"};
// The label of number `label` in the bench's shops.
QString benchLabel(int label) {
    return QStringLiteral("%1 n°%2").arg(QString::fromUtf8(words[label % 16])).arg(label);
}

// A shop file with n lines. With `oneKind`, every line is of flatKind() (to fill one list with n
// rows).
//   Shop: 800 labels, a few sold far more than others (the k-th most sold about 1/k as often: the
//   first has thousands of lines even at 100,000), typed over three years in date order with the
//   labels interleaved; each label's first line is its inventory line, then 80 % sales of 1 to 5
//   and 20 % purchases of 5 to 20, each label at its own price.
//   Uniform: ~10,000 labels drawn evenly, the three kinds drawn evenly, dates drawn at random.
// `shopNumber`: another shop of the same company, its own lines over mostly the same labels (a
// tenth of its labels its own).
void makeShop(const QString& path, long long n, bool oneKind, int shopNumber = 0) {
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, ArticleSchema::createTable().c_str());
    exec(db, "PRAGMA user_version = 1");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    std::mt19937 random(42 + static_cast<unsigned>(shopNumber));
    const LocalDateTime start = *LocalDateTime::fromParts(2023, 1, 1);
    const std::int64_t threeYears = 3ll * 365 * 86400 * 1'000'000;
    const bool shop = benchData == BenchData::Shop;
    const int labelCount = shop ? 800 : 10000;
    std::vector<double> weights;
    for (int k = 1; k <= labelCount; ++k)
        weights.push_back(shop ? 1.0 / k : 1.0);
    std::discrete_distribution<int> labelOf(weights.begin(), weights.end());
    std::vector<bool> seen(static_cast<size_t>(labelCount), false);
    for (long long i = 0; i < n; ++i) {
        const int label = labelOf(random);
        const int named = label + (label % 10 == 9 ? shopNumber * labelCount : 0);
        const QByteArray text = benchLabel(named).toUtf8();
        int type = 0;
        std::int64_t quantity = 0, minimum = 0;
        double price = 0;
        std::int64_t micros = 0;
        if (shop) {
            micros = threeYears * i / n + static_cast<std::int64_t>(random() % 1000) * 1000;
            type = oneKind                             ? static_cast<int>(flatKind())
                   : !seen[static_cast<size_t>(label)] ? 0
                   : random() % 5 == 0                 ? 1
                                                       : 2;
            seen[static_cast<size_t>(label)] = true;
            quantity = type == 0 ? 20 + random() % 80 : type == 1 ? 5 + random() % 16 : -(1 + random() % 5);
            minimum = type == 0 ? 5 + random() % 25 : 0;
            price = 0.5 + (label * 7919 % 10000) / 100.0 + (random() % 3) * 0.1;
        } else {
            type = oneKind ? 0 : static_cast<int>(random() % 3);
            micros = static_cast<std::int64_t>(random() % (3ull * 365 * 86400)) * 1'000'000 +
                     static_cast<std::int64_t>(random() % 1000) * 1000;
            quantity = type == 2 ? -static_cast<std::int64_t>(1 + random() % 5) : 1 + random() % 50;
            price = 0.5 + (random() % 10000) / 100.0;
            minimum = type == 0 ? static_cast<int>(random() % 20) : 0;
        }
        const QByteArray dateText = LocalDateTime::fromMicros(start.micros() + micros).toIsoText().toLatin1();
        sqlite3_bind_text(insert, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, quantity);
        sqlite3_bind_double(insert, 3, price);
        sqlite3_bind_text(insert, 4, dateText.constData(), static_cast<int>(dateText.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, type);
        sqlite3_bind_int64(insert, 6, minimum);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The same query as the application, read column by column with nothing kept.
double bareLoopMs(const QString& path, const std::string& sql, const std::vector<SqlValue>& values) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* statement = nullptr;
    prepareConnection(db); // the same lock wait and stock sum as the application
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (!values.empty())
        sqlite3_bind_int64(statement, 1, std::get<std::int64_t>(values[0]));
    QElapsedTimer timer;
    timer.start();
    const int columns = sqlite3_column_count(statement);
    volatile std::int64_t sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                sink = sink + sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                sink = sink + static_cast<std::int64_t>(sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT:
                sink = sink + sqlite3_column_bytes(statement, c) +
                       (sqlite3_column_text(statement, c) != nullptr);
                break;
            default:
                break;
            }
        }
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ms;
}

// The bytes the program's allocations hold now (freed memory kept for reuse is not counted, so a
// list's lines are measured whatever was freed before).
double heldBytes() {
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#else
    return 0; // measured with glibc only
#endif
}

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
    }
    waitForTask(StockDatabase::instance().closeDatabase());
}

// Waits until `view` shows rows, then draws them: the time a user waits for the first screenful.
void waitForFirstScreenful(ArticleListView* view) {
    if (!QTest::qWaitFor([&] { return view->model()->rowCount() > 0; }, 120000))
        throw std::runtime_error("the list showed no row");
    view->table()->viewport()->repaint();
}

// A list opened in `window` as a tab shows it.
ArticleListView* openList(const ArticleListParams& params, std::shared_ptr<StockLines> lines,
                          QWidget* window) {
    auto* view = new ArticleListView(params, std::move(lines), window);
    view->resize(1280, 700);
    view->show();
    return view;
}

// Waits until `view` has read its whole list.
void waitUntilLoaded(ArticleListView* view, int timeoutMs = 120000) {
    if (!QTest::qWaitFor([&] { return !view->isLoading(); }, timeoutMs))
        throw std::runtime_error("the list did not load");
}

// The longest time the event loop goes without turning while it lives.
class BlockedLoopProbe final {
  public:
    BlockedLoopProbe() {
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_sinceTick.start();
        m_ticker.start();
    }
    void tick() {
        m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
        m_sinceTick.restart();
    }
    double longest() const { return m_longest; }

  private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// The list the one-kind shop fills.
ArticleListParams flatList() {
    return {true, QStringLiteral("Ajouter une ligne"), false, false, flatKind(), std::nullopt};
}
const ArticleListParams kArticlesTab{false, QStringLiteral("Ajouter un article"),  true, false,
                                     -1,    QStringList{QStringLiteral("libelle")}};
const ArticleListParams kCriticalPage{false, QStringLiteral("Stock Critique"),      true, true,
                                      -1,    QStringList{QStringLiteral("libelle")}};

// A label to save in the list of the one-kind shop: a new one for inventory lines, one the shop holds
// for a sale (a new one would be asked about first).
QString savedLabel(const QString& newOne, int s) {
    return flatKind() == 0 ? newOne : benchLabel(400 + s);
}

// "Enregistrer" with `label` until `view` shows the new line on top: the time in ms.
double saveUntilShown(ArticleListView* view, const QString& label) {
    view->findChild<QLineEdit*>(QStringLiteral("labelFieldEdit"))->setText(label);
    view->findChild<QLineEdit*>(QStringLiteral("quantityFieldEdit"))->setText(QStringLiteral("3"));
    view->findChild<QLineEdit*>(QStringLiteral("priceFieldEdit"))->setText(QStringLiteral("2.5"));
    const int before = view->model()->rowCount();
    QElapsedTimer t;
    t.start();
    view->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    if (!QTest::qWaitFor(
            [&] {
                return view->model()->rowCount() == before + 1 && view->model()->lineAt(0).libelle == label;
            },
            120000))
        throw std::runtime_error("the saved line was not shown: " +
                                 view->model()->lineAt(0).libelle.toStdString());
    view->table()->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

void measureView(const QString& supportDir, long long n, int runs) {
    makeShop(Paths::join(supportDir, QStringLiteral("flat.db")), n, true);
    AppState::instance().selectedBoutiqueId.set(QStringLiteral("flat"));
    auto lines = std::make_shared<StockLines>(QStringLiteral("flat"));
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // The first open also gives an existing file its label index: not part of the times. The
    // memory a line takes is measured on it: what the program's allocations hold (the process
    // keeps freed memory for the next list, so its resident size says nothing of one list).
    double perLine = 0;
    {
        const double before = heldBytes();
        auto* view = new ArticleListView(flatList(), lines, &window);
        waitUntilLoaded(view);
        perLine = (heldBytes() - before) / static_cast<double>(n);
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
    std::vector<double> saves;
    for (int s = 0; s < std::max(runs, 5); ++s)
        saves.push_back(saveUntilShown(view, savedLabel(QStringLiteral("Hors ligne %1").arg(s), s)));
    record("offline_save_until_shown_ms", n, median(saves), "ms");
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
            QElapsedTimer timer;
            timer.start();
            auto* view = openList(params, lines, &window);
            waitForFirstScreenful(view);
            firsts.push_back(timer.nsecsElapsed() / 1e6);
            waitUntilLoaded(view, 600000);
            wholes.push_back(timer.nsecsElapsed() / 1e6);
            delete view;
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

// `sql` with its bound values written in (our own numbers and shop ids), for psql.
QString withValues(const std::string& sql, const std::vector<SqlValue>& values) {
    QString text = QString::fromStdString(sql);
    for (std::size_t i = values.size(); i > 0; --i) { // $10 before $1
        QString literal;
        if (const auto* number = std::get_if<std::int64_t>(&values[i - 1]))
            literal = QString::number(*number);
        else if (const auto* real = std::get_if<double>(&values[i - 1]))
            literal = QString::number(*real, 'g', 17);
        else if (const auto* value = std::get_if<QString>(&values[i - 1]))
            literal = QLatin1Char('\'') + QString(*value).replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
        else
            literal = QStringLiteral("NULL");
        text.replace(QLatin1Char('$') + QString::number(i), literal);
    }
    return text;
}

// psql running `command` on `server`, its output to /dev/null: the time in ms.
double psqlMs(const QString& server, const QString& command) {
    QProcess psql;
    psql.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), server,
                                        QStringLiteral("-c"), command});
    if (!psql.waitForFinished(600000) || psql.exitCode() != 0)
        throw std::runtime_error("psql failed: " + psql.readAllStandardError().toStdString());
    return timer.nsecsElapsed() / 1e6;
}

// A shop of this benchmark moved to the server as "Déplacer vers un serveur" does: the time in ms.
double moveToServer(const QString& server, const QString& file, const QString& shopId) {
    ConnectionPtr connection = waitForTask(StockDatabase::instance().database(file));
    auto reading = DatabaseWorker::instance().run([connection] { return readFileLines(*connection); });
    ShopSnapshot lines = waitForTask(std::move(reading));
    QElapsedTimer timer;
    timer.start();
    auto writing = ServerWorker::instance().run([server, shopId, lines = std::move(lines)] {
        writeServerShopLines(*serverConnection(server), shopId, lines);
    });
    waitForTask(std::move(writing));
    return timer.nsecsElapsed() / 1e6;
}

// The same shops on a PostgreSQL server (BOUTIQUIER_BENCH_PG, set by scripts/bench.sh): moving one
// there, its lists read beside psql copying the same query to /dev/null, and a save until shown.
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

void measureServer(const QString& server, long long n, int runs) {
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
    std::vector<double> saves;
    for (int s = 0; s < std::max(runs, 5); ++s) {
        saves.push_back(saveUntilShown(view, savedLabel(QStringLiteral("Au serveur %1").arg(s), s)));
    }
    record("server_save_until_shown_ms", n, median(saves), "ms");
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lines.reset();
    // The other shop, once this till holds its copy (read whole the first time it is opened).
    {
        auto opening = std::make_shared<StockLines>(mixed, server);
        const std::shared_ptr<ShopSync> sync = opening->store()->sync();
        if (!QTest::qWaitFor([&] { return sync->state().value().phase == SyncState::Phase::UpToDate; },
                             600000))
            throw std::runtime_error("the till's copy of the other shop was not read");
    }
    measureSwitch(n, runs, std::make_shared<StockLines>(mixed, server), "server_switch_until_shown_ms");
    measurePerLabel(n, runs, std::make_shared<StockLines>(mixed, server), "server_");
    // A shop's lines taken off the server (the last step of "Rapatrier", or a script).
    record("server_remove_shop_ms", n,
           psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique = '%1'").arg(flat)) -
               psqlStart,
           "ms");
    psqlMs(server, QStringLiteral("DELETE FROM boutiquier_lignes WHERE boutique = '%1'").arg(mixed));
}

// "Toute l'entreprise" over 20 shop files of `n` lines each: from the page's opening until its first
// rows show, and until every shop's column is in.
void measureCompany(const QString& supportDir, long long n, int runs) {
    constexpr int kShops = 20;
    std::vector<Boutique> shops;
    for (int s = 0; s < kShops; ++s) {
        const QString id = QStringLiteral("company-%1").arg(s);
        makeShop(Paths::join(supportDir, id + QStringLiteral(".db")), n, false, s);
        shops.push_back(Boutique{id, QStringLiteral("Boutique %1").arg(s + 1), QStringLiteral("Lyon")});
        // The first open gives the file its label sums: not part of the times.
        waitForTask(readShopStock(shops.back()));
    }
    QWidget window;
    window.resize(1280, 800);
    window.show();
    std::vector<double> firsts, fulls;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto* screen = new CompanyScreen(shops, &window);
        screen->resize(window.size());
        screen->show();
        if (!QTest::qWaitFor([&] { return screen->model()->rowCount() > 0; }, 60000))
            throw std::runtime_error("the company view showed no row");
        QCoreApplication::processEvents(); // painted
        firsts.push_back(timer.nsecsElapsed() / 1e6);
        if (!QTest::qWaitFor([&] { return screen->isComplete(); }, 120000))
            throw std::runtime_error("a shop of the company view never answered");
        QCoreApplication::processEvents();
        fulls.push_back(timer.nsecsElapsed() / 1e6);
        delete screen;
    }
    record("company_view_first_rows_shown_ms", kShops * n, median(firsts), "ms");
    record("company_view_full_ms", kShops * n, median(fulls), "ms");
}

// "Importer" of a spreadsheet's file of 100,000 sales (the bench shop's labels, interleaved, a
// decimal comma, French dates) into a shop's "Ventes": from the file's bytes until every line is
// committed (read, columns guessed, rows read against the shop's labels, one transaction).
void measureImport(const QString& supportDir, long long n, int runs) {
    constexpr int kLines = 100'000;
    QByteArray csv = "Libellé;Quantité;Prix;Date\r\n";
    std::mt19937 random(7);
    for (int i = 0; i < kLines; ++i) {
        const int label = static_cast<int>(random() % 800);
        csv += benchLabel(label).toUtf8() + ';' + QByteArray::number(1 + random() % 5) + ';' +
               QByteArray::number(label % 50) + ',' + QByteArray::number(random() % 100) + ';' +
               QDate(2024, 1, 1).addDays(i * 700 / kLines).toString(QStringLiteral("dd/MM/yyyy")).toLatin1() +
               "\r\n";
    }
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const QString shop = QStringLiteral("import-%1").arg(run);
        QFile::remove(Paths::join(supportDir, shop + QStringLiteral(".db")));
        auto lines = std::make_shared<StockLines>(shop, std::nullopt);
        waitForTask(lines->store()->labels()); // the shop's file made and opened: not part of the time
        QElapsedTimer timer;
        timer.start();
        const CsvImport file(csv, SaleLine);
        CsvImport::KnownLabels known;
        known.labels = waitForTask(lines->store()->labels());
        std::vector<LineWrite> inserts;
        for (const CsvImport::Row& row : file.readRows(known, LocalDateTime::currentLocal())) {
            if (!row.article)
                throw std::runtime_error(
                    QStringLiteral("a bench row did not read: %1").arg(row.problem).toStdString());
            inserts.push_back(LineWrite{LineWrite::Insert, *row.article, std::nullopt});
        }
        if (waitForTask(lines->insertAll(std::move(inserts))) != kLines)
            throw std::runtime_error("the import wrote another number of lines");
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    waitForTask(StockDatabase::instance().closeDatabase());
    record("import_csv_ms", kLines, median(times), "ms");

    // 1,000 of those lines into a copy of the shop of every kind of `n` lines (its label sums made
    // again from every line).
    QByteArray small = csv.left(csv.indexOf("\r\n") + 2);
    qsizetype at = small.size();
    for (int i = 0; i < 1000; ++i) {
        const qsizetype end = csv.indexOf("\r\n", at) + 2;
        small += csv.mid(at, end - at);
        at = end;
    }
    std::vector<double> into;
    for (int run = 0; run < runs; ++run) {
        const QString shop = QStringLiteral("import-into-%1").arg(run);
        const QString path = Paths::join(supportDir, shop + QStringLiteral(".db"));
        QFile::remove(path);
        if (!QFile::copy(Paths::join(supportDir, QStringLiteral("mixed.db")), path))
            throw std::runtime_error("the shop of every kind could not be copied");
        auto lines = std::make_shared<StockLines>(shop, std::nullopt);
        CsvImport::KnownLabels known;
        known.labels = waitForTask(lines->store()->labels()); // opened (its sums made): not timed
        QElapsedTimer timer;
        timer.start();
        const CsvImport file(small, SaleLine);
        std::vector<LineWrite> inserts;
        for (const CsvImport::Row& row : file.readRows(known, LocalDateTime::currentLocal()))
            inserts.push_back(LineWrite{LineWrite::Insert, *row.article, std::nullopt});
        waitForTask(lines->insertAll(std::move(inserts)));
        into.push_back(timer.nsecsElapsed() / 1e6);
        waitForTask(StockDatabase::instance().closeDatabase());
        QFile::remove(path);
    }
    record("import_csv_1000_into_n_ms", n, median(into), "ms");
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

void measureStart(const QString& home, int runs) {
    std::vector<double> starts;
    for (int i = 0; i < runs; ++i) {
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("BOUTIQUIER_REPORT_FIRST_FRAME"), QStringLiteral("1"));
        app.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        app.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("boutiquier")), {});
        QByteArray output;
        while (!output.contains("first-frame") && app.waitForReadyRead(30000))
            output += app.readAllStandardOutput();
        if (!output.contains("first-frame"))
            throw std::runtime_error("the application did not report its first frame");
        starts.push_back(timer.nsecsElapsed() / 1e6);
        app.waitForFinished(10000);
    }
    if (starts.empty())
        throw std::runtime_error("no first-frame report");
    record("start_to_first_frame_ms", 0, median(starts), "ms");
}
} // namespace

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
    "                    server, replay, company, import, transfer, start (server and replay need\n"
    "                    BOUTIQUIER_BENCH_PG, set by scripts/bench.sh)\n"
    "  --help            this text\n";
constexpr std::array<const char*, 11> kParts{"fetch",  "switch",  "articles", "view",     "offline", "server",
                                             "replay", "company", "import",   "transfer", "start"};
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
        struct BenchLocations final : Locations {
            QString folder;
            QString supportDirectory() const override { return folder; }
            QString downloadsDirectory() const override { return folder; }
        } locations;
        locations.folder = support;
        Locations::install(&locations);
        std::printf("%-34s %-11s %12s\n", "figure", "lines", "median");
        const QString server = qEnvironmentVariable("BOUTIQUIER_BENCH_PG");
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
                measureServer(server, n, runs);
            if (!server.isEmpty() && wanted("replay") && n == sizes.back())
                measureReplay(server, runs);
        }
        if (wanted("company"))
            measureCompany(support, 100'000, runs);
        if (wanted("import"))
            measureImport(support, sizes.back(), runs);
        if (wanted("transfer"))
            measureTransfer(support, sizes.back(), runs);
        if (wanted("start"))
            measureStart(root.filePath(QStringLiteral("home")), runs);
        Locations::install(nullptr);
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
