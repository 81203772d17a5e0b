// "import": a spreadsheet's file brought into a list.
#include "BenchSupport.h"

namespace bench {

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

} // namespace bench
