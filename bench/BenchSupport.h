#pragma once
// What the bench's parts share: the figures, the shops it makes, the lists it opens and waits on.
// Each part is a file of its own (FetchBench, ListsBench, ServerBench, CompanyBench, ImportBench,
// StartBench); main.cpp reads the options and runs them.
#include "core/AppState.h"
#include "core/MemoryTuning.h"
#include "core/Paths.h"
#include "core/WaitForTask.h"
#include "db/ArticleQueries.h"
#include "db/ArticleSchema.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseWorker.h"
#include "db/ReadInterruption.h"
#include "db/ServerAuthority.h"
#include "db/ServerConnections.h"
#include "db/ServerQueries.h"
#include "db/ShopJournal.h"
#include "db/ShopSnapshot.h"
#include "db/StockDatabase.h"
#include "db/StockStore.h"
#include "model/CsvImport.h"
#include "model/Entreprise.h"
#include "model/Json.h"
#include "screens/company/CompanyScreen.h"
#include "screens/company/CompanyTableModel.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/ListExport.h"
#include "store/CompanyStock.h"
#include "store/JournalSender.h"
#include "store/OpenShopStore.h"
#include "store/PreferencesStore.h"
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

namespace bench {

// The shops of the benchmark (and the files it writes) live in `folder`, installed while it lives.
class BenchLocations final : public Locations {
  public:
    explicit BenchLocations(QString folder) : m_folder(std::move(folder)) { Locations::install(this); }
    ~BenchLocations() override { Locations::install(nullptr); }
    BenchLocations(const BenchLocations&) = delete;
    BenchLocations& operator=(const BenchLocations&) = delete;
    QString supportDirectory() const override { return m_folder; }
    QString downloadsDirectory() const override { return m_folder; }

  private:
    QString m_folder;
};

// One measured figure: the median of its runs (or the one value).
struct Figure {
    QString name;
    long long n;
    double median;
    QString unit;
};
extern std::vector<Figure> figures;
// Prints a figure and keeps it for the JSON lines printed at the end.
void record(const QString& name, long long n, double value, const QString& unit);
double median(std::vector<double> values);
void exec(sqlite3* db, const char* sql);

// How the bench's shops are made: as a shop's lines come (the default), or as the bench made them
// until now (kept to compare figures with earlier ones).
enum class BenchData { Shop, Uniform };
extern BenchData benchData;
// The kind of every line of the shop that fills one list, and that list.
std::int64_t flatKind();
// The label of number `label` in the bench's shops.
QString benchLabel(int label);
// A shop file with n lines (see BenchSupport.cpp).
void makeShop(const QString& path, long long n, bool oneKind, int shopNumber = 0);
// A bare SQLite loop over the query, reading every column: what the lists are compared with.
double bareLoopMs(const QString& path, const std::string& sql, const std::vector<SqlValue>& values);
// The bytes the program's allocations hold now; the process's resident size.
double heldBytes();
double residentBytes();

// Waits until `view` shows rows, then draws them: the time a user waits for the first screenful.
void waitForFirstScreenful(ArticleListView* view);
// A list opened in `window` as a tab shows it.
ArticleListView* openList(const ArticleListParams& params, std::shared_ptr<StockLines> lines,
                          QWidget* window);
// Waits until `view` has read its whole list.
void waitUntilLoaded(ArticleListView* view, int timeoutMs = 120000);
// A list opened in `window` until its first screenful is drawn, then until it is whole (ms from
// the opening); the list goes after.
struct OpeningTimes {
    double firstRows = 0, whole = 0;
};
OpeningTimes timeOpening(const ArticleListParams& params, std::shared_ptr<StockLines> lines, QWidget* window);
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

// The list the one-kind shop fills, "Articles" and the critical page.
ArticleListParams flatList();
inline const ArticleListParams kArticlesTab{false, QStringLiteral("Ajouter un article"),  true, false,
                                            -1,    QStringList{QStringLiteral("libelle")}};
inline const ArticleListParams kCriticalPage{false, QStringLiteral("Stock Critique"),      true, true,
                                             -1,    QStringList{QStringLiteral("libelle")}};

// A label to save in the list of the one-kind shop.
QString savedLabel(const QString& newOne, int s);
// "Enregistrer" with `label` until `view` shows the new line on top: the time in ms.
double saveUntilShown(ArticleListView* view, const QString& label);
// The median of at least five such saves, labelled "`stem` 1", "`stem` 2"…
double medianSaveUntilShown(ArticleListView* view, const QString& stem, int runs);

// A statement with its values written in, for psql; psql's time for a command; a shop file moved to
// the server (its time).
QString withValues(const std::string& sql, const std::vector<SqlValue>& values);
double psqlMs(const QString& server, const QString& command);
double moveToServer(const QString& server, const QString& file, const QString& shopId);

// The parts.
void measureFetch(const QString& supportDir, long long n, int runs, bool measure);
void measureView(const QString& supportDir, long long n, int runs);
void measureOffline(const QString& supportDir, long long n, int runs);
void measureSwitch(long long n, int runs, std::shared_ptr<StockLines> lines, const char* figure);
void measurePerLabel(long long n, int runs, std::shared_ptr<StockLines> lines, const char* prefix);
void measureReplay(const QString& server, int runs);
// The same server over TCP with TLS, and the authority that signed its certificate (both empty
// when the bench's cluster gives none).
struct TlsServer {
    QString connection;
    QString authority;
};
void measureServer(const QString& server, const TlsServer& tls, long long n, int runs);
void measureCompany(const QString& supportDir, long long n, int runs);
void measureServerCompany(const QString& supportDir, const QString& server, int runs);
void measureTransfer(const QString& supportDir, long long n, int runs);
void measureImport(const QString& supportDir, long long n, int runs);
void measureStart(const QString& home, int runs);
void measureResident(const QString& supportDir, long long n, int runs);
void measureHistory(const QString& supportDir, long long n, int runs);
void measureForeignOpening(const QString& supportDir, long long n, int runs);
// The child process of measureResident.
int residentAfterEveryTab(const QString& supportDir, const QString& shopId);

} // namespace bench
