// "Importer" in the real window: a list exported from one shop brought into another gives the same
// lines; the same file twice is asked about; a write refused when it comes (another writer took
// an inventory label after the preview) writes nothing at all.
#include "screens/stock/ImportScreen.h"
#include "db/DatabaseWorker.h"
#include "db/StockDatabase.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/OpenShopStore.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/GuiFixture.h"
#include "support/ShopLists.h"
#include "support/SqliteFile.h"
#include "support/TwoShopsFixture.h"
#include "ui/TransientMessage.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>

#include <future>

namespace {}

class ImportScreenTest : public TwoShopsFixture {
  protected:
    void SetUp() override {
        TwoShopsFixture::SetUp();
        startOn("shop");
        ASSERT_NE(screen(), nullptr);
    }
    // Through the chooser, as the user goes from one shop to another.
    void openShop(const QString& id) {
        await(selectBoutique("0"));
        ASSERT_TRUE(waitUntil([&] { return screen() == nullptr; }));
        await(selectBoutique(id));
        ASSERT_TRUE(
            waitUntil([&] { return screen() && list() && list()->shopId() == id && !list()->isLoading(); }));
    }
    // "Importer" with `path` chosen: the preview page once it has read the shop.
    ImportScreen* importFile(const QString& path) {
        picker.setNextFileName(path);
        click(find<QPushButton>("importButton"));
        ImportScreen* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = find<ImportScreen>("importScreen");
            return page && page->isReady();
        }));
        return page;
    }
    QString exportShown() {
        screen()->findChild<QAction*>("exportCsvAction")->trigger();
        const QString path = exportedFile(screen());
        EXPECT_FALSE(path.isEmpty());
        return QDir::fromNativeSeparators(path);
    }
    static QStringList shown(const ArticleListView* view) {
        QStringList rows;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const Article& a = view->model()->lineAt(r);
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(a.libelle)
                        .arg(a.quantite)
                        .arg(a.prix)
                        .arg(a.date.date().toString(Qt::ISODate))
                        .arg(a.type);
        }
        rows.sort();
        return rows;
    }

    FakeFilePicker picker;
};

TEST_F(ImportScreenTest, AListExportedFromOneShopAndBroughtIntoAnotherGivesTheSameLines) {
    sqliteExec(StockDatabase::shopFilePath("shop"),
               "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) VALUES "
               "('Thé \"vert\"; bio', -2, 12.5, '2024-05-17T10:00:00.000', 2, 0),"
               "('=SOMME(A1)', -1, 1500.0, '2024-05-16T10:00:00.000', 2, 0),"
               "('Riz', -3, 0.125, '2024-05-15T11:00:00.000', 2, 0),"
               "('Riz', 5, 0.5, '2024-05-15T11:00:00.000', 2, 0)," // a return
               // Labels a spreadsheet would run, after a tab, a carriage return, an apostrophe.
               "(char(9) || 'TVA=2', -1, 1.0, '2024-05-15T11:00:00.000', 2, 0),"
               "(char(13) || '=1', -1, 1.0, '2024-05-15T11:00:00.000', 2, 0),"
               "('''=x', -1, 1.0, '2024-05-15T11:00:00.000', 2, 0)");
    openTab(Ventes);
    const QStringList before = shown(list());
    ASSERT_EQ(before.size(), 7);
    const QString path = exportShown();

    openShop("other");
    openTab(Ventes);
    ImportScreen* page = importFile(path);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(picker.asked, (QStringList{"csv", "txt"}));
    EXPECT_EQ(page->rows().size(), 7u);
    EXPECT_EQ(page->refusedRows(), 0u);
    click(page->findChild<QPushButton*>("importConfirm"));
    ASSERT_TRUE(waitUntil([&] { return find<ImportScreen>("importScreen") == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !list()->isLoading() && list()->model()->rowCount() == 7; }));
    EXPECT_EQ(shown(list()), before);
    EXPECT_TRUE(TransientMessage::current(screen())->text().startsWith("✅ 7 ligne(s) importée(s)"));

    // The same file into the same list again: asked first; "no" brings nothing.
    confirmation.answer = false;
    click(find<QPushButton>("importButton"));
    ASSERT_TRUE(waitUntil([&] { return confirmation.questions.size() == 1; })); // once the file is read
    EXPECT_TRUE(confirmation.questions[0].startsWith(
        "Ce fichier a déjà été importé dans « Ventes » le 17/05/2024 (7"));
    QTest::qWait(50);
    EXPECT_EQ(find<ImportScreen>("importScreen"), nullptr);
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("other"), "SELECT count(*) FROM articles"),
              QStringList{"7"});
}

// A file that is no table (here a picture's bytes) is refused whole in the window, with why.
TEST_F(ImportScreenTest, AFileThatIsNoTableIsRefusedWhole) {
    openTab(Achats);
    const QString path = rootDir() + "/photo.csv";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    file.close();
    picker.setNextFileName(path);
    click(find<QPushButton>("importButton"));
    ASSERT_TRUE(waitUntil([&] { return TransientMessage::current(screen()) != nullptr; }));
    const QString text = TransientMessage::current(screen())->text();
    EXPECT_TRUE(text.startsWith("❌ Fichier refusé : photo.csv — le fichier n’est pas un texte"))
        << text.toStdString();
    EXPECT_EQ(find<ImportScreen>("importScreen"), nullptr);
    EXPECT_TRUE(confirmation.questions.isEmpty());
}

// The lines are in but the file could not be noted (the preferences cannot be written): the window
// says so with the lines, since importing it again would not be asked about.
TEST_F(ImportScreenTest, AFileThatCannotBeNotedAsImportedIsSaid) {
    const QString path = QDir(downloadsDir()).filePath("ventes.csv");
    QDir().mkpath(downloadsDir());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Libellé;Quantité;Prix\r\nRiz;2;1,5\r\n");
    }
    openTab(Ventes);
    ImportScreen* page = importFile(path);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QFile::remove(preferencesPath()));
    ASSERT_TRUE(QDir().mkpath(preferencesPath())); // where the preferences go, a folder
    click(page->findChild<QPushButton*>("importConfirm"));
    ASSERT_TRUE(waitUntil([&] { return find<ImportScreen>("importScreen") == nullptr; }));
    const QString said = TransientMessage::current(screen())->text();
    EXPECT_TRUE(said.startsWith(
        "✅ 1 ligne(s) importée(s) dans « Ventes » — ⚠️ ce fichier n'a pas pu être noté"))
        << said.toStdString();
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT count(*) FROM articles"),
              QStringList{"1"});
}

TEST_F(ImportScreenTest, AnImportRefusedWhenItIsWrittenWritesNoLineAtAll) {
    const QString path = QDir(downloadsDir()).filePath("inventaire.csv");
    QDir().mkpath(downloadsDir());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Libellé;Quantité;Prix;Minimum\nRiz;10;2,5;3\nSucre;4;1,2;2\nSel;7;0,5;1\n");
    file.close();
    openTab(Inventaires);
    ImportScreen* page = importFile(path);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->refusedRows(), 0u);
    // Meanwhile another writer gives "Sel" its inventory line.
    const std::shared_ptr<ShopStore> other = openShopStore("shop", std::nullopt);
    await(other->write(LineWrite{LineWrite::Insert, stockLine("SEL", 1, 1, EntryLine), std::nullopt}, {}));
    QSignalSpy failed(page, &ImportScreen::importFailed);
    click(page->findChild<QPushButton*>("importConfirm"));
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(failed[0][0].toString().contains("Ce nom existe déjà"))
        << failed[0][0].toString().toStdString();
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT libelle FROM articles"),
              QStringList{"SEL"});
    // The page stays, with its rows, for another try.
    EXPECT_EQ(find<ImportScreen>("importScreen"), page);
    EXPECT_TRUE(page->findChild<QPushButton*>("importConfirm")->isEnabled());
}

// A file with rows that do not read: each refused row shows its cells as the file gives them, the
// wrong one marked; "Importer les N lignes valides" writes the others and keeps the refused rows,
// as they were, in a file beside the first that imports once corrected.
TEST_F(ImportScreenTest, TheValidRowsAreImportedAndTheRefusedOnesKeptInAFileToCorrect) {
    const QString path = QDir(downloadsDir()).filePath("ventes.csv");
    QDir().mkpath(downloadsDir());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Libellé;Quantité;Prix;Date\r\n"
               "Riz;2;1,5;15/05/24\r\n"
               "Sucre;deux;1,2;15/05/24\r\n"
               "\"Thé; vert\";1;3;99/05/24\r\n"
               "Sel;4;0,5;16/05/2024\r\n");
    file.close();
    openTab(Ventes);
    ImportScreen* page = importFile(path);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->refusedRows(), 2u);
    QAbstractItemModel* preview = page->findChild<QTableView*>()->model();
    const struct {
        int row;
        int column;
        const char* shown;
        bool marked;
    } cells[] = {
        {1, 1, "Sucre", false},     {1, 2, "deux", true},     {1, 3, "1,2", false},
        {2, 1, "Thé; vert", false}, {2, 4, "99/05/24", true}, {0, 2, "2", false},
    };
    for (const auto& c : cells) {
        const QModelIndex index = preview->index(c.row, c.column);
        EXPECT_EQ(preview->data(index).toString(), QString::fromUtf8(c.shown)) << c.row << "," << c.column;
        EXPECT_EQ(preview->data(index, Qt::FontRole).value<QFont>().bold(), c.marked)
            << c.row << "," << c.column;
        EXPECT_EQ(preview->data(index, Qt::ToolTipRole).toString().isEmpty(), !c.marked);
    }
    EXPECT_FALSE(page->findChild<QPushButton*>("importConfirm")->isEnabled());
    auto* valid = page->findChild<QPushButton*>("importValidConfirm");
    ASSERT_TRUE(valid->isVisible());
    EXPECT_EQ(valid->text(), "Importer les 2 lignes valides");
    QSignalSpy imported(page, &ImportScreen::imported);
    click(valid);
    ASSERT_TRUE(waitUntil([&] { return imported.count() == 1; }));
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"),
                         "SELECT libelle, quantite, prix FROM articles ORDER BY id"),
              QStringList({"Riz|-2|1.5", "Sel|-4|0.5"}));
    const QString corrected = QDir(downloadsDir()).filePath("ventes_à_corriger.csv");
    QFile refused(corrected);
    ASSERT_TRUE(refused.open(QIODevice::ReadOnly));
    EXPECT_EQ(refused.readAll(), QByteArray("\xEF\xBB\xBF"
                                            "Libellé;Quantité;Prix;Date\r\n"
                                            "Sucre;deux;1,2;15/05/24\r\n"
                                            "\"Thé; vert\";1;3;99/05/24\r\n"));
    refused.close();
    const QString said = TransientMessage::current(screen())->text();
    EXPECT_TRUE(
        said.startsWith("✅ 2 ligne(s) importée(s) dans « Ventes » · 2 ligne(s) refusée(s) gardée(s) dans "))
        << said.toStdString();
    // Corrected, the file imports.
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.write("Libellé;Quantité;Prix;Date\r\nSucre;2;1,2;15/05/24\r\n\"Thé; vert\";1;3;14/05/24\r\n");
    refused.close();
    ASSERT_TRUE(waitUntil([&] { return find<ImportScreen>("importScreen") == nullptr; }));
    page = importFile(corrected);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->refusedRows(), 0u);
    QSignalSpy again(page, &ImportScreen::imported);
    click(page->findChild<QPushButton*>("importConfirm"));
    ASSERT_TRUE(waitUntil([&] { return again.count() == 1; }));
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT count(*) FROM articles"),
              QStringList{"4"});
}

// The rows are read again off the window's thread when the columns change; while the lines are
// written a bar shows, and "Annuler" stops the write: nothing is written, the refused rows' file
// goes too, and the page stays for another try, which writes every line once.
TEST_F(ImportScreenTest, AWriteUnderWayShowsItsBarAndIsCancelledWithNothingWritten) {
    const QString path = QDir(downloadsDir()).filePath("ventes.csv");
    QDir().mkpath(downloadsDir());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray csv = "Libellé;Quantité;Prix;Date\r\n";
    for (int i = 0; i < 500; ++i)
        csv +=
            "Riz n°" + QByteArray::number(i % 40) + ";" + QByteArray::number(1 + i % 3) + ";1,5;15/05/24\r\n";
    csv += "Sucre;deux;1,2;15/05/24\r\n";
    file.write(csv);
    file.close();
    openTab(Ventes);
    ImportScreen* page = importFile(path);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->refusedRows(), 1u);

    // The quantity taken from no column: every row asks for one; given back, one row is refused.
    auto* quantity = page->findChild<QComboBox*>("mapQuantity");
    ASSERT_NE(quantity, nullptr);
    const int column = quantity->currentIndex();
    quantity->setCurrentIndex(0);
    emit quantity->activated(0);
    ASSERT_TRUE(waitUntil([&] { return page->isReady() && page->refusedRows() == 501u; }));
    quantity->setCurrentIndex(column);
    emit quantity->activated(column);
    ASSERT_TRUE(waitUntil([&] { return page->isReady() && page->refusedRows() == 1u; }));

    // The database held up while the user changes his mind.
    auto gate = std::make_shared<std::promise<void>>();
    DatabaseWorker::instance().post([opened = gate->get_future().share()] { opened.wait(); });
    QSignalSpy failed(page, &ImportScreen::importFailed);
    click(page->findChild<QPushButton*>("importValidConfirm"));
    auto* bar = page->findChild<QProgressBar*>("importProgress");
    ASSERT_TRUE(waitUntil([&] {
        return bar->isVisible() &&
               page->findChild<QLabel*>("importSummary")->text() == "Écriture de 500 ligne(s)…";
    }));
    click(page->findChild<QPushButton*>("importCancel"));
    gate->set_value();
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(failed[0][0].toString(), "Import annulé");
    EXPECT_EQ(TransientMessage::current(screen())->text(),
              "⏹️ Import annulé : rien n'a été enregistré");
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT count(*) FROM articles"),
              QStringList{"0"});
    EXPECT_FALSE(QFileInfo::exists(QDir(downloadsDir()).filePath("ventes_à_corriger.csv")));
    EXPECT_EQ(find<ImportScreen>("importScreen"), page);
    EXPECT_FALSE(bar->isVisible());

    // Asked again and let go.
    click(page->findChild<QPushButton*>("importValidConfirm"));
    ASSERT_TRUE(waitUntil([&] { return find<ImportScreen>("importScreen") == nullptr; }));
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT count(*) FROM articles"),
              QStringList{"500"});
    EXPECT_TRUE(QFileInfo::exists(QDir(downloadsDir()).filePath("ventes_à_corriger.csv")));
}
