#include "screens/common/ShopFileActions.h"
#include "core/AppState.h"
#include "db/ArticleQueries.h"
#include "db/AutomaticBackup.h"
#include "db/StockDatabase.h"
#include "support/Await.h"
#include "support/Fakes.h"
#include "support/SqliteFile.h"
#include "support/StoreLines.h"
#include "support/TempSupportDir.h"
#include "ui/TransientMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QWidget>

class ShopFileActionsTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        Clock::install(&clock);
        AppState::instance().selectedBoutiqueId.set(QStringLiteral("shop"));
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override {
        window.reset();
        TempSupportDir::TearDown();
    }
    QString message() const {
        auto* m = TransientMessage::current(window.get());
        return m ? m->text() : QString();
    }
    bool failureStyle() const {
        auto* m = TransientMessage::current(window.get());
        return m && m->property("failure").toBool();
    }
    void addLine(const QString& label) {
        Article line = blankArticle();
        line.libelle = label;
        line.prix = 1.0;
        await(insertLine("shop", line));
    }

    const Boutique shop{"shop", "Centre", "Lyon"};
    FakeClock clock{*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22)};
    FakeFilePicker picker;
    FakeConfirmation confirmation;
    std::unique_ptr<QWidget> window;
};

TEST_F(ShopFileActionsTest, BackupReportsItsFileOrItsError) {
    addLine("Riz");
    await(backupShopDatabase(window.get(), shop));
    const QString path =
        QDir::toNativeSeparators(downloadsDir() + "/Centre_17202405_140322_backup_articles.db");
    EXPECT_EQ(message(), "Sauvegarde réussie ✅ : " + path);
    EXPECT_EQ(logs.last(), "Sauvegarde réussie  ✅: " + path);

    await(backupShopDatabase(window.get(), Boutique{"absent", "Absent", ""}));
    EXPECT_TRUE(message().startsWith("Erreur lors de la sauvegarde  ❌:  ")) << message().toStdString();
    EXPECT_TRUE(logs.last().startsWith("Erreur lors de la sauvegarde  ❌: "));
    EXPECT_TRUE(failureStyle()); // a failed backup is shown in red
}

TEST_F(ShopFileActionsTest, RestoreReportsAndCancelDoesNothing) {
    addLine("Avant");
    const QString backup = [&] {
        await(backupShopDatabase(window.get(), shop));
        return QDir::toNativeSeparators(downloadsDir() + "/Centre_17202405_140322_backup_articles.db");
    }();
    addLine("Après");

    picker.setNextFileName(std::nullopt);
    logs.clear();
    await(restoreShopDatabase(window.get(), shop));
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(picker.asked, QStringList({"db", "sqlite"}));

    clock.set(*LocalDateTime::fromParts(2024, 5, 17, 15, 0, 0));
    picker.setNextFileName(backup);
    // The user is asked first; "Annuler" changes nothing.
    confirmation.answer = false;
    logs.clear();
    await(restoreShopDatabase(window.get(), shop));
    // The question names the file and how many lines go and come.
    EXPECT_EQ(confirmation.questions,
              QStringList("Remplacer les lignes de « Centre » (2 lignes) par celles de "
                          "« Centre_17202405_140322_backup_articles.db » (1 ligne) ?"));
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_TRUE(QDir(supportDir()).entryList({"shop_backup_*"}).isEmpty());
    confirmation.answer = true;
    await(restoreShopDatabase(window.get(), shop));
    const QString aside = QDir::toNativeSeparators(supportDir() + "/shop_backup_17202405_150000.db");
    EXPECT_EQ(message(), "✅ Base restaurée pour Centre. L'ancienne base est conservée : " + aside);
    EXPECT_FALSE(failureStyle());
    EXPECT_TRUE(logs.contains("🗄 Ancienne base renommée : " + aside));
    EXPECT_EQ(logs.last(),
              "✅ Base restaurée depuis " + backup + " vers " + StockDatabase::shopFilePath("shop"));
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT libelle FROM articles"),
              QStringList("Avant"));

    const QString text = rootDir() + "/notes.db";
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pas une base");
    file.close();
    picker.setNextFileName(text);
    confirmation.questions.clear();
    await(restoreShopDatabase(window.get(), shop));
    EXPECT_TRUE(confirmation.questions.isEmpty()); // a file the shop cannot open is refused first
    EXPECT_TRUE(message().startsWith("❌ Erreur lors de la restauration : ")) << message().toStdString();
    EXPECT_TRUE(failureStyle());
    EXPECT_TRUE(logs.last().startsWith("❌ Erreur restauration : "));
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT libelle FROM articles"),
              QStringList("Avant"));
}

TEST_F(ShopFileActionsTest, RestoreOffersTheShopsDailyCopiesNewestFirstThenAnotherFile) {
    const auto madeAt = [](const QString& path, const QDateTime& when) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QString folder = automaticBackupFolder();
    addLine("Lundi");
    clock.set(*LocalDateTime::fromParts(2024, 5, 16, 9, 12, 0));
    await(backUpAutomatically(window.get(), "shop"));
    madeAt(folder + "/shop_20240516.db", QDateTime(QDate(2024, 5, 16), QTime(9, 12)));
    clock.set(*LocalDateTime::fromParts(2024, 5, 17, 8, 30, 0));
    await(backUpAutomatically(window.get(), "shop"));
    sqliteExec(folder + "/shop_20240517.db",
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1203) "
               "INSERT INTO articles (libelle, quantite, prix, date, type, quantite_minimale) "
               "SELECT 'Riz ' || i, 1, 1.0, '2024-05-17T08:00:00.000', 0, 0 FROM n");
    madeAt(folder + "/shop_20240517.db", QDateTime(QDate(2024, 5, 17), QTime(8, 30)));
    for (const char* name : {"shop_20240515.db", "autre_20240517.db"}) { // unreadable; another shop's
        QFile junk(folder + "/" + name);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("pas une base");
        junk.close();
        madeAt(junk.fileName(), QDateTime(QDate(2024, 5, 15), QTime(10, 0)));
    }
    addLine("Mercredi");
    const QString oneThousand = QLocale().toString(1204); // "1 204", with the French group space

    // Escape: nothing asked further, nothing written.
    confirmation.listChoice = std::nullopt;
    logs.clear();
    await(restoreShopDatabase(window.get(), shop));
    ASSERT_EQ(confirmation.lists.size(), 1u);
    EXPECT_EQ(confirmation.lists.back(),
              QStringList({"Copie du 17/05/2024 à 08:30 — " + oneThousand + " lignes",
                           "Copie du 16/05/2024 à 09:12 — 1 ligne", "Copie du 15/05/2024 à 10:00 — illisible",
                           "Autre fichier…"}));
    EXPECT_EQ(oneThousand, "1\u202F204");
    EXPECT_EQ(picker.calls, 0);
    EXPECT_TRUE(logs.isEmpty());

    // A copy: restored as a picked file would be, after the same question.
    confirmation.listChoice = 1;
    await(restoreShopDatabase(window.get(), shop));
    EXPECT_EQ(picker.calls, 0);
    EXPECT_EQ(confirmation.questions.last(), "Remplacer les lignes de « Centre » (2 lignes) par celles de la "
                                             "copie du 16/05/2024 à 09:12 (1 ligne) ?");
    EXPECT_EQ(sqliteRows(StockDatabase::shopFilePath("shop"), "SELECT libelle FROM articles"),
              QStringList("Lundi"));

    // "Autre fichier…" opens the file dialog in the downloads folder.
    confirmation.listChoice = FakeConfirmation::kLastOffered;
    picker.setNextFileName(std::nullopt);
    await(restoreShopDatabase(window.get(), shop));
    EXPECT_EQ(picker.calls, 1);
    EXPECT_EQ(picker.askedFolder, downloadsDir());
}

TEST_F(ShopFileActionsTest, AClockBehindTheNewestCopyIsSaidOnceAndTheCopyIsStillMade) {
    addLine("Riz");
    clock.set(*LocalDateTime::fromParts(2024, 6, 1, 9, 0, 0));
    await(backUpAutomatically(window.get(), "shop"));
    EXPECT_EQ(message(), "");
    clock.set(*LocalDateTime::fromParts(2020, 1, 1, 9, 0, 0)); // a flat battery
    await(backUpAutomatically(window.get(), "shop"));
    EXPECT_EQ(message(), "⚠️ L'horloge de l'ordinateur indique le 01/01/2020, avant la dernière copie "
                         "automatique de la boutique (du 01/06/2024) : vérifiez la date et l'heure.");
    EXPECT_TRUE(failureStyle());
    EXPECT_TRUE(QFileInfo::exists(automaticBackupFolder() + "/shop_20200101.db"));
    TransientMessage::current(window.get())->deleteLater();
    QTest::qWait(1);
    clock.set(*LocalDateTime::fromParts(2020, 1, 2, 9, 0, 0));
    await(backUpAutomatically(window.get(), "shop"));
    EXPECT_EQ(message(), ""); // once in a run
}
