// "import": a spreadsheet's file brought into a list, against the sqlite3 shell's own import.
#include "BenchSupport.h"

namespace bench {
namespace {
// A spreadsheet's file of `lines` sales: the bench shop's labels, interleaved, a decimal comma,
// French dates.
QByteArray salesFile(int lines) {
    QByteArray csv = "Libellé;Quantité;Prix;Date\r\n";
    csv.reserve(static_cast<qsizetype>(lines) * 40);
    std::mt19937 random(7);
    for (int i = 0; i < lines; ++i) {
        const int label = static_cast<int>(random() % 800);
        csv += benchLabel(label).toUtf8() + ';' + QByteArray::number(1 + random() % 5) + ';' +
               QByteArray::number(label % 50) + ',' + QByteArray::number(random() % 100) + ';' +
               QDate(2024, 1, 1)
                   .addDays(static_cast<qint64>(i) * 700 / lines)
                   .toString(QStringLiteral("dd/MM/yyyy"))
                   .toLatin1() +
               "\r\n";
    }
    return csv;
}

// "Importer" of `csv` into the empty shop `shop`: from the file's bytes until every line is
// committed (read, columns guessed, rows read against the shop's labels, one transaction). In ms.
double importInto(const QString& supportDir, const QString& shop, const QByteArray& csv, int lines) {
    QFile::remove(Paths::join(supportDir, shop + QStringLiteral(".db")));
    auto stock = std::make_shared<StockLines>(shop, std::nullopt);
    waitForTask(stock->store()->labels()); // the shop's file made and opened: not part of the time
    QElapsedTimer timer;
    timer.start();
    const CsvImport file(csv, SaleLine);
    CsvImport::KnownLabels known;
    known.labels = waitForTask(stock->store()->labels());
    std::vector<LineWrite> inserts;
    for (const CsvImport::Row& row : file.readRows(known, LocalDateTime::currentLocal())) {
        if (!row.article)
            throw std::runtime_error(
                QStringLiteral("a bench row did not read: %1").arg(row.problem).toStdString());
        inserts.push_back(LineWrite{LineWrite::Insert, *row.article, std::nullopt});
    }
    if (waitForTask(stock->insertAll(std::move(inserts))) != static_cast<std::size_t>(lines))
        throw std::runtime_error("the import wrote another number of lines");
    const double ms = timer.nsecsElapsed() / 1e6;
    stock.reset();
    waitForTask(StockDatabase::instance().closeDatabase());
    QFile::remove(Paths::join(supportDir, shop + QStringLiteral(".db")));
    return ms;
}

// The sqlite3 shell bringing the same file into a new shop's table, read, checked and converted as
// the import does (the quantity a whole number and negated, the decimal comma, the French day
// made ISO), with the label index a shop's file has: the process's whole run, in ms.
double shellImport(const QString& supportDir, const QString& csvPath) {
    const QString db = Paths::join(supportDir, QStringLiteral("shell-import.db"));
    QFile::remove(db);
    const QString script =
        QStringLiteral(
            "CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, libelle TEXT NOT NULL, quantite "
            "INTEGER NOT NULL, prix REAL NOT NULL, date TEXT NOT NULL, type INTEGER DEFAULT 0, "
            "quantite_minimale INTEGER DEFAULT 0);\n"
            "CREATE INDEX articles_libelle ON articles (libelle);\n"
            "CREATE TEMP TABLE brut (libelle TEXT, quantite TEXT, prix TEXT, date TEXT);\n"
            ".mode csv\n.separator ;\n.import --skip 1 '%1' brut\n"
            "BEGIN;\n"
            "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) SELECT "
            "trim(libelle), -CAST(quantite AS INTEGER), CAST(replace(prix, ',', '.') AS REAL), "
            "substr(date, 7, 4) || '-' || substr(date, 4, 2) || '-' || substr(date, 1, 2) || "
            "'T00:00:00.000000', 2, 0 FROM brut WHERE quantite GLOB '[0-9]*' AND NOT quantite GLOB "
            "'*[^0-9]*' AND date GLOB '[0-3][0-9]/[01][0-9]/[12][0-9][0-9][0-9]';\n"
            "COMMIT;\n")
            .arg(csvPath);
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {db});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        throw std::runtime_error("sqlite3 failed: " + shell.readAllStandardError().toStdString());
    const double ms = timer.nsecsElapsed() / 1e6;
    QFile::remove(db);
    return ms;
}

// "Importer" of `lines` sales against the sqlite3 shell, run after run: both medians and the
// median of the ratios.
void measureAgainstShell(const QString& supportDir, int lines, int runs, const char* figure) {
    const QByteArray csv = salesFile(lines);
    const QString csvPath = Paths::join(supportDir, QStringLiteral("ventes-%1.csv").arg(lines));
    {
        QFile out(csvPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
            throw std::runtime_error("the bench's CSV file could not be written");
    }
    std::vector<double> times, shell, ratios;
    for (int run = 0; run < runs; ++run) {
        times.push_back(importInto(supportDir, QStringLiteral("import-%1").arg(run), csv, lines));
        shell.push_back(shellImport(supportDir, csvPath));
        ratios.push_back(times.back() / shell.back());
    }
    QFile::remove(csvPath);
    record(QString::fromLatin1(figure) + QStringLiteral("_ms"), lines, median(times), "ms");
    record(QString::fromLatin1(figure) + QStringLiteral("_sqlite3_shell_ms"), lines, median(shell), "ms");
    record(QString::fromLatin1(figure) + QStringLiteral("_ratio"), lines, median(ratios), "x");
}
} // namespace

void measureImport(const QString& supportDir, long long n, int runs) {
    constexpr int kLines = 100'000;
    measureAgainstShell(supportDir, kLines, runs, "import_csv");
    if (n >= 1'000'000) // a spreadsheet of a million lines
        measureAgainstShell(supportDir, 1'000'000, runs, "import_csv_1000000");

    // 1,000 of those lines into a copy of the shop of every kind of `n` lines (the sums of the
    // labels they touch counted in, the others not read).
    const QByteArray small = salesFile(1000);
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
        lines.reset();
        waitForTask(StockDatabase::instance().closeDatabase());
        QFile::remove(path);
    }
    record("import_csv_1000_into_n_ms", n, median(into), "ms");
}

} // namespace bench
