// A CSV file read as the import reads it: the program's own export and spreadsheets' files (";" or
// ",", decimal comma or point, with or without titles, French or ISO dates, UTF-8 or Windows-1252),
// the columns guessed, each row read as the entry form reads what is typed, or refused with why.
#include "model/CsvImport.h"
#include "model/CsvFormat.h"

#include <gtest/gtest.h>

namespace {
const LocalDateTime kNow = *LocalDateTime::fromParts(2026, 12, 16, 15, 30, 0);

QString summary(const CsvImport::Row& row) {
    if (!row.article)
        return QStringLiteral("❌ ") + row.problem;
    const Article& a = *row.article;
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(a.libelle)
        .arg(a.quantite)
        .arg(a.prix)
        .arg(a.date.toIsoText().left(16))
        .arg(a.quantite_minimale);
}

QStringList read(const QByteArray& bytes, std::int64_t type, const CsvImport::KnownLabels& shop = {}) {
    const CsvImport file(bytes, type);
    QStringList out;
    for (const CsvImport::Row& row : file.readRows(shop, kNow))
        out << summary(row);
    return out;
}
} // namespace

TEST(CsvImportTest, FilesOfEveryUsualShapeReadTheSameLines) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::int64_t type;
        QStringList lines;
    };
    const QStringList sales{"Crème|-3|2.5|2026-12-01T15:30|0", "Riz; long|-10|1.125|2026-11-30T09:15|0"};
    const std::vector<Case> cases{
        {"this program's export of Ventes",
         "\xEF\xBB\xBFID;Libellé;Quantité;Prix;Date;Montant\r\n12;Crème;3;2,5;01/12/2026;7,5\r\n"
         "13;\"Riz; long\";10;1,125;30/11/2026 09:15;11,25\r\n",
         SaleLine, sales},
        {"a spreadsheet's, commas and points, no titles, ISO dates",
         "Crème,3,2.5,2026-12-01\n\"Riz; long\",10,1.125,2026-11-30T09:15:00\n", SaleLine, sales},
        {"Windows-1252, titles in English, a tab between cells",
         "Label\tQty\tPrice\tDate\r\nCr\xE8me\t3\t2,5\t1/12/2026\r\n\"Riz; long\"\t10\t1,125\t30.11.2026 "
         "09:15\r\n",
         SaleLine, sales},
        {"LibreOffice's French defaults: two-digit years, a time without seconds",
         "Libellé;Quantité;Prix;Date\nCrème;3;2,5;01/12/26\n\"Riz; long\";10;1,125;30/11/26 09:15\n",
         SaleLine, sales},
        {"inventory lines with their minimum, columns in another order",
         "Prix unitaire;Désignation;Qté;Seuil\n2,5;Crème;3;4\n1;Sel;7;0\n\n",
         EntryLine,
         {"Crème|3|2.5|2026-12-16T15:30|4", "Sel|7|1|2026-12-16T15:30|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes, c.type), c.lines);
    }
}

TEST(CsvImportTest, RowsThatDoNotReadSayWhyAndTheFormsRulesApply) {
    const QByteArray bytes = "Libellé;Quantité;Prix;Date;Minimum\n"
                             ";1;1;;0\n"                 // no label
                             "Riz;2,5;1;;0\n"            // not a whole number
                             "Sel;2;1.5;;0\n"            // a point in a file of commas
                             "Miel;2;1,5;17/12/2026;0\n" // tomorrow
                             "Noix;2;1,5;31/02/2026;0\n" // no such day
                             "Thym;2;1,5;01/01/0001;0\n" // a slip
                             "sucre;2;1,5;;3\n"          // the shop's spelling
                             "Farine;1;1;;0\n"           // the shop's inventory already has it
                             "Thé;1;1;;0\n"
                             "THE ;1;1;;0\n"; // twice in the file
    CsvImport::KnownLabels shop;
    shop.labels = {"Sucre", "farine"};
    shop.inventoryIdentities = {"farine"};
    const QStringList rows = read(bytes, EntryLine, shop);
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0], "❌ Libellé — Libellé requis");
    EXPECT_EQ(rows[1], "❌ Quantité — Nombre invalide");
    EXPECT_EQ(rows[2], "❌ Prix — Nombre invalide");
    EXPECT_EQ(rows[3], "❌ Date — Date à venir refusée");
    EXPECT_EQ(rows[4], "❌ Date — Date invalide (jj/mm/aaaa)");
    EXPECT_EQ(rows[5], "❌ Date — Date avant le 01/01/2000 refusée");
    EXPECT_EQ(rows[6], "Sucre|2|1.5|2026-12-16T15:30|3");
    EXPECT_EQ(rows[7], "❌ Ce nom a déjà sa ligne d'inventaire : « farine »");
    EXPECT_EQ(rows[8], "Thé|1|1|2026-12-16T15:30|0");
    EXPECT_EQ(rows[9], "❌ Libellé en double dans le fichier (ligne 10)");

    // Sales of one label on several rows are no double; the label takes the shop's spelling.
    const CsvImport sales("sucre;2;1\nSUCRE;1;1\n", SaleLine);
    const auto read = sales.readRows(shop, kNow);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].article->libelle, "Sucre");
    EXPECT_EQ(read[1].article->libelle, "Sucre");
    EXPECT_EQ(read[0].note, "écrit « Sucre » comme ailleurs");
}

TEST(CsvImportTest, TheGuessCanBeChangedAndTheSameBytesGiveTheSameFingerprint) {
    CsvImport file("Riz;3;2\nSel;4;1\n", PurchaseLine);
    EXPECT_FALSE(file.mapping().header);
    EXPECT_EQ(file.mapping().columns[CsvImport::Label], 0);
    EXPECT_EQ(file.mapping().columns[CsvImport::Quantity], 1);
    EXPECT_EQ(file.mapping().columns[CsvImport::Price], 2);
    CsvImport::Mapping swapped = file.mapping();
    std::swap(swapped.columns[CsvImport::Quantity], swapped.columns[CsvImport::Price]);
    file.setMapping(swapped);
    EXPECT_EQ(file.readRows({}, kNow)[0].article->quantite, 2);
    EXPECT_EQ(file.columnName(1), "Colonne 2");
    EXPECT_EQ(CsvImport("Riz;3;2\nSel;4;1\n", SaleLine).fingerprint(), file.fingerprint());
    EXPECT_NE(CsvImport("Riz;3;2\n", SaleLine).fingerprint(), file.fingerprint());
}

namespace {
QByteArray utf16(const QString& text, bool littleEndian, bool withMark) {
    QByteArray bytes;
    if (withMark)
        bytes += littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char low = static_cast<char>(c.unicode() & 0xFF), high = static_cast<char>(c.unicode() >> 8);
        bytes += littleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                              : QByteArray{&high, 1} + QByteArray{&low, 1};
    }
    return bytes;
}

// The same 20,000 bytes in every run.
QByteArray randomBytes() {
    QByteArray bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < 20'000; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes += static_cast<char>(state >> 24);
    }
    return bytes;
}
} // namespace

// What a spreadsheet's "Unicode text" gives is read; what no table of text is (binary bytes, a
// quote never closed, one column) is refused whole with why; a row split by another separator or
// without a quantity is refused, never taken with a quantity of 0.
TEST(CsvImportTest, HostileFilesAreRefusedWholeOrRowByRowNeverTakenAsZeros) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* refusal; // the start of the whole file's refusal; nothing when it reads
        QStringList rows;
    };
    const QString text = QStringLiteral("Libellé;Quantité;Prix\r\nCrème;3;2,5\r\n");
    const QStringList creme{"Crème|3|2.5|2026-12-16T15:30|0"};
    const std::vector<Case> cases{
        {"UTF-16 little-endian with its mark", utf16(text, true, true), nullptr, creme},
        {"UTF-16 big-endian with its mark", utf16(text, false, true), nullptr, creme},
        {"UTF-16 without a mark", utf16(text, true, false), nullptr, creme},
        {"a NUL inside a label",
         QByteArray("Libellé;Quantité\nSa\0von;3\n", 26),
         "le fichier n’est pas un texte",
         {}},
        {"random bytes", randomBytes(), "le fichier n’est pas un texte", {}},
        {"a quote never closed", "Libellé;Quantité\n\"Riz;3\nSel;2\n", "un guillemet ouvert ligne 2", {}},
        {"one column", "Riz\nSel\nThé\n", "aucune ligne n’a plusieurs colonnes", {}},
        {"rows split by commas in a ';' file",
         "Libellé;Quantité;Prix\nRiz,3,1.5\nSel;2;1\nThé\t4\t1\n",
         nullptr,
         {"❌ Quantité — Quantité requise", "Sel|2|1|2026-12-16T15:30|0", "❌ Quantité — Quantité requise"}},
        {"a quantity left empty or unreadable",
         "Libellé;Quantité;Prix\nRiz;;1\nSel; x ;1\nThé;2;1\n",
         nullptr,
         {"❌ Quantité — Quantité requise", "❌ Quantité — Nombre invalide", "Thé|2|1|2026-12-16T15:30|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvImport file(c.bytes, PurchaseLine);
        if (c.refusal) {
            EXPECT_TRUE(file.table().refusal.startsWith(QString::fromUtf8(c.refusal)))
                << file.table().refusal.toStdString();
            EXPECT_TRUE(file.readRows({}, kNow).empty());
        } else {
            EXPECT_EQ(file.table().refusal, "");
            EXPECT_EQ(read(c.bytes, PurchaseLine), c.rows);
        }
    }
}

// Every label comes back from the program's own export as it was, whatever it begins with.
TEST(CsvImportTest, ExportedLabelsComeBackAsTheyWere) {
    const QStringList labels{"=2+2",       "\tTVA=2",     "\r=1",         "+33 6 12",    "-5",
                             "@SOMME(A1)", "'=x",         "''+y",         "'apostrophe", "l'huile",
                             "Riz; long",  "dit \"bon\"", "deux\nlignes", "Crème brûlée"};
    QByteArray bytes = Csv::kByteOrderMark + QByteArray("Libellé;Quantité;Prix\r\n");
    for (const QString& label : labels)
        bytes += Csv::line({Csv::text(label), QStringLiteral("1"), QStringLiteral("2,5")}).toUtf8();
    const CsvImport file(bytes, PurchaseLine);
    QStringList back;
    for (const CsvImport::Row& row : file.readRows({}, kNow))
        back << (row.article ? row.article->libelle : QStringLiteral("❌ ") + row.problem);
    EXPECT_EQ(back, labels);
}

// Each cell form a spreadsheet or a hand writes, read or refused (a file of one row each, prices
// with a decimal comma; the import reads them without regular expressions).
TEST(CsvImportTest, EachCellFormReadsOrIsRefused) {
    struct Case {
        const char* quantity;
        const char* price;
        const char* date;
        const char* row;
    };
    const std::vector<Case> cases{
        {"3", "2,5", "17/05/2024", "Riz|3|2.5|2024-05-17T15:30|0"},
        {"+3", ",5", "1/2/2024", "Riz|3|0.5|2024-02-01T15:30|0"},
        {"-0", "5,", "17.05.2024", "Riz|0|5|2024-05-17T15:30|0"},
        {"1 000", "1 234,5", "17-05-24", "Riz|1000|1234.5|2024-05-17T15:30|0"},
        {"2", "-0,25", "17/05/2024 09:15", "Riz|2|-0.25|2024-05-17T09:15|0"},
        {"2", "", "17/05/24T9:15:30", "Riz|2|0|2024-05-17T09:15|0"},
        {"2", "1", "2024-05-17", "Riz|2|1|2024-05-17T15:30|0"},
        {"2", "1", "2024-05-17T08:05", "Riz|2|1|2024-05-17T08:05|0"},
        {"2", "1", "", "Riz|2|1|2026-12-16T15:30|0"},
        {"1.0", "1", "", "❌ Quantité — Nombre invalide"},
        {"1e3", "1", "", "❌ Quantité — Nombre invalide"},
        {"٣", "1", "", "❌ Quantité — Nombre invalide"},
        {"+", "1", "", "❌ Quantité — Nombre invalide"},
        {"2", "1e5", "", "❌ Prix — Nombre invalide"},
        {"2", "inf", "", "❌ Prix — Nombre invalide"},
        {"2", ",", "", "❌ Prix — Nombre invalide"},
        {"2", "1,2,3", "", "❌ Prix — Nombre invalide"},
        {"2", "1", "17/05/202", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "117/05/2024", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "32/01/2024", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "17/05/2024 9:5", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "17/05/2024 25:00", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "17/05/24 09:15:3", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "17/05/2024 09:15 ", "Riz|2|1|2024-05-17T09:15|0"}, // the cell trimmed
        {"2", "1", "17/05/2024x", "❌ Date — Date invalide (jj/mm/aaaa)"},
        {"2", "1", "17/٠٥/2024", "❌ Date — Date invalide (jj/mm/aaaa)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " / " + c.price + " / " + c.date);
        const QByteArray file = QByteArray("Libellé;Quantité;Prix;Date\r\nRiz;") + c.quantity + ";" +
                                c.price + ";" + c.date + "\r\nSel;1;1;\r\n";
        const QStringList rows = read(file, PurchaseLine);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.front(), QString::fromUtf8(c.row));
    }
}
