/*
 * Paints one small stock report to a PDF in a temporary directory and judges the file with outside
 * programs, not through the painting code. Both tests draw the same two-row content. The first
 * looks for each printed text in pdftotext's output. The second takes word boxes from pdftotext,
 * draws the page with pdftoppm and looks up those boxes in the picture. A program that fails gives
 * a message in place of its output, so the trouble shows in the expectations that follow.
 */
#include "screens/stock/ListReport.h"
#include "ui/Theme.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The report written as the program writes it (A4, 150 dpi), to `path`.
void writeReport(const ListReport::Content& content, const QString& path) {
    loadShippedFonts();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(150);
    // ASSERT_TRUE leaves only this helper, not the test that called it, so after a failed paint
    // the caller goes on to read the file. The writer ends with this function, which closes the
    // PDF before another program opens it.
    ASSERT_TRUE(ListReport::paint(content, writer));
}

// Waits at most 30 seconds. A program that does not start, runs too long or exits with a code
// other than 0 yields the bracketed message, which then appears in the caller's failure output.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The cells are ready-made text, with one `numeric` flag per title and one `critical` flag per
// row. The figures agree: -3 × 12.5 = -37.5, 1,204 × 1,500.25 = 1,806,301, and their sum is
// 1,806,263.5.
ListReport::Content articles() {
    ListReport::Content content;
    content.shop = QStringLiteral("Épicerie du Marché");
    content.list = QStringLiteral("Articles");
    content.day = QDate(2024, 5, 17);
    content.searches = QStringLiteral("« riz » · 2024-05-01 → 2024-05-17");
    content.titles = {QStringLiteral("Statut"), QStringLiteral("Libellé"), QStringLiteral("Quantité"),
                      QStringLiteral("Prix"), QStringLiteral("Montant")};
    content.numeric = {false, false, true, true, true};
    content.rows = {{QStringLiteral("😡 Critique"), QStringLiteral("Riz basmati 5 kg - sac = 2×2,5"),
                     QStringLiteral("-3"), QStringLiteral("12.5"), QStringLiteral("-37.5")},
                    {QStringLiteral("😄 Favorable"), QStringLiteral("Crème fraîche : 20 cl"),
                     QStringLiteral("1,204"), QStringLiteral("1,500.25"), QStringLiteral("1,806,301")}};
    content.critical = {true, false};
    content.totals = QStringLiteral("2 lignes · Total 1,806,263.5");
    return content;
}
// Where each word sits on the page, in points: pdftotext's boxes.
struct Word {
    QString text;
    double left, top, right, bottom;
};
std::vector<Word> wordsOf(const QString& pdf) {
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Captures 1 to 4 are the box and 5 is the text. Entities such as &amp; stay undecoded, so a
    // word holding one would not be found by its plain text.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const auto m = match.next();
        words.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}
// Matches a whole word, so "-3" does not find "-37.5". The pointer goes into `words`, which must
// outlive it and stay unchanged.
const Word* find(const std::vector<Word>& words, const QString& text) {
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}
} // namespace

// What the page says can be searched and copied: pdftotext gives back every text as printed.
TEST(ListReportTest, TheTextLayerGivesBackExactlyWhatIsPrinted) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rapport.pdf"));
    const ListReport::Content content = articles();
    writeReport(content, pdf);
    // With -layout the words of one printed line stay on one line of output, so a piece with
    // spaces can be sought as a single substring.
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QStringList expected = {content.shop + QStringLiteral(" — ") + content.list,
                            QStringLiteral("17/05/2024 · Recherche : ") + content.searches, content.totals,
                            QStringLiteral("Page 1 / 1")};
    expected += content.titles;
    for (const QStringList& row : content.rows)
        expected += row.mid(1); // the status emoji are drawn from another font
    for (const QString& piece : expected)
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\nin:\n" << text.toStdString();
}

TEST(ListReportTest, NumbersStandRightUnderTheirTitleAndCriticalRowsAreRed) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("rapport.pdf"));
    writeReport(articles(), pdf);
    const std::vector<Word> words = wordsOf(pdf);
    const Word* title = find(words, QStringLiteral("Quantité"));
    const Word* sold = find(words, QStringLiteral("-3"));
    const Word* held = find(words, QStringLiteral("1,204"));
    ASSERT_TRUE(title && sold && held) << words.size();
    // "-3" and "1,204" differ in width, so both can end where the title ends only if the column is
    // aligned right.
    EXPECT_NEAR(sold->right, title->right, 1.0);
    EXPECT_NEAR(held->right, title->right, 1.0);
    // Column widths follow their texts: the label column is wider than the price's.
    const Word* label = find(words, QStringLiteral("Libellé"));
    const Word* price = find(words, QStringLiteral("Prix"));
    const Word* amount = find(words, QStringLiteral("Montant"));
    ASSERT_TRUE(label && price && amount);
    EXPECT_GT(price->left - label->left, 2 * (amount->right - price->right));

    // The page drawn at 72 dpi: one point, one pixel. Red only on the critical row.
    const QString png = dir.filePath(QStringLiteral("page"));
    // pdftoppm adds ".png" itself, and -singlefile keeps a page number out of the name. The result
    // of `run` is not looked at here: a failure shows as a null image below.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png});
    const QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    // Scans the full page width over the height of the word, so red in another cell of the row
    // counts too.
    const auto redPixels = [&](const Word& word) {
        int count = 0;
        for (int y = static_cast<int>(word.top); y <= static_cast<int>(word.bottom); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                count += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            }
        return count;
    };
    // The search is case-sensitive, so "Riz" finds the label and not the "riz" in the searches
    // line.
    const Word* critical = find(words, QStringLiteral("Riz"));
    const Word* favourable = find(words, QStringLiteral("Crème"));
    ASSERT_TRUE(critical && favourable);
    EXPECT_GT(redPixels(*critical), 20);
    EXPECT_EQ(redPixels(*favourable), 0);
}
