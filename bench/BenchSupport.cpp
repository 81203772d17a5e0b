// What the bench's parts share.
#include "BenchSupport.h"

namespace bench {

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
void makeShop(const QString& path, long long n, bool oneKind, int shopNumber) {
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

// The process's resident size now (Linux: VmRSS of /proc/self/status), in bytes; 0 elsewhere.
double residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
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
void waitUntilLoaded(ArticleListView* view, int timeoutMs) {
    if (!QTest::qWaitFor([&] { return !view->isLoading(); }, timeoutMs))
        throw std::runtime_error("the list did not load");
}

OpeningTimes timeOpening(const ArticleListParams& params, std::shared_ptr<StockLines> lines,
                         QWidget* window) {
    QElapsedTimer timer;
    timer.start();
    auto* view = openList(params, std::move(lines), window);
    OpeningTimes times;
    waitForFirstScreenful(view);
    times.firstRows = timer.nsecsElapsed() / 1e6;
    waitUntilLoaded(view, 600000);
    times.whole = timer.nsecsElapsed() / 1e6;
    delete view;
    return times;
}

// The list the one-kind shop fills.
ArticleListParams flatList() {
    return {true, QStringLiteral("Ajouter une ligne"), false, false, flatKind(), std::nullopt};
}

// A label to save in the list of the one-kind shop: a new one for inventory lines, one the shop holds
// for a sale (a new one would be asked about first).
QString savedLabel(const QString& newOne, int s) {
    return flatKind() == 0 ? newOne : benchLabel(400 + s);
}

// "Enregistrer" with `label` until `view` shows the new line on top: the time in ms.
double medianSaveUntilShown(ArticleListView* view, const QString& stem, int runs) {
    std::vector<double> saves;
    for (int s = 0; s < std::max(runs, 5); ++s)
        saves.push_back(saveUntilShown(view, savedLabel(QStringLiteral("%1 %2").arg(stem).arg(s), s)));
    return median(saves);
}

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

} // namespace bench
