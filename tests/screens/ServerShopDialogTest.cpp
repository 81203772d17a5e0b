// A shop put on a server from the shop dialog's "Avancé" part, as a user does it. Needs the test
// cluster (BOUTIQUIER_TEST_PG).
#include "core/AppState.h"
#include "db/ServerAuthority.h"
#include "db/ServerConnection.h"
#include "db/ServerPasswordFile.h"
#include "db/StockDatabase.h"
#include "screens/home/HomeScreen.h"
#include "screens/home/ShopDialog.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopMoves.h"
#include "store/ShopOperations.h"
#include "store/StockLines.h"
#include "support/Await.h"
#include "support/ServerShopFixture.h"
#include "support/ShopLists.h"
#include "support/SyncWait.h"
#include "support/TestTlsServer.h"
#include "ui/BottomSheet.h"
#include "ui/TransientMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>

class ServerShopDialogTest : public ServerGuiFixture {
  protected:
    void SetUp() override {
        ServerGuiFixture::SetUp();
        if (server.isEmpty())
            return;
        startWith(QStringLiteral(
                      R"({"boutiques":[{"id":"%1","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"0"})")
                      .arg(shopId));
        ASSERT_TRUE(waitUntil([&] { return home() && !home()->isLoading(); }));
    }
    HomeScreen* home() const { return find<HomeScreen>("homeScreen"); }
    ShopDialog* shownDialog() const {
        for (ShopDialog* dialog : root()->findChildren<ShopDialog*>("shopDialog"))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // "Tester la connexion" in `dialog` until it says ✅ or ❌: what it says.
    QString connectionTested(ShopDialog* dialog) {
        auto* result = dialog->findChild<QLabel*>("connectionResult");
        result->clear();
        click(dialog->findChild<QPushButton*>("testConnectionButton"));
        EXPECT_TRUE(waitUntil(
            [&] {
                return result->text().startsWith(QStringLiteral("✅")) ||
                       result->text().startsWith(QStringLiteral("❌"));
            },
            10000));
        return result->text();
    }
    ShopDialog* openAddDialog() {
        click(find<QPushButton>("addShopButton"));
        auto* dialog = root()->findChild<ShopDialog*>("shopDialog");
        click(dialog->findChild<QPushButton*>("advancedToggle"));
        return dialog;
    }
};

// With its server part open on an 800×600 screen, the dialog stays within the screen, its buttons in
// reach: the server part scrolls instead. On a high screen it shows whole.
TEST_F(ServerShopDialogTest, TheDialogWithItsServerPartFitsASmallScreen) {
    QPointer<ShopDialog> dialog = openAddDialog();
    dialog->findChild<QLineEdit*>("serverEdit")
        ->setText(QStringLiteral("host=serveur.boutique.lan dbname=boutiquier"));
    auto* scroll = dialog->findChild<QScrollArea*>("advancedScroll");
    auto* part = dialog->findChild<QWidget*>("advancedPart");
    auto* confirm = dialog->findChild<QPushButton*>("confirmButton");

    dialog->fitInto(QRect(0, 0, 1366, 2000));
    EXPECT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() == 0; }))
        << scroll->height() << " for " << part->height();

    dialog->fitInto(QRect(0, 0, 800, 600));
    EXPECT_LE(dialog->height(), 600 - 32);
    EXPECT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    EXPECT_LE(confirm->mapTo(dialog, QPoint(0, confirm->height())).y(), dialog->height());
}

TEST_F(ServerShopDialogTest, AShopAddedOnAServerIsTestedStoredAndOpensFromIt) {
    QPointer<ShopDialog> dialog = openAddDialog();
    ASSERT_TRUE(dialog->findChild<QWidget*>("serverEdit")->isVisible());
    auto* result = dialog->findChild<QLabel*>("connectionResult");
    // An address that leads nowhere first: said in French, nothing stored.
    dialog->findChild<QLineEdit*>("serverEdit")
        ->setText("host=/nonexistent dbname=boutiquier connect_timeout=2");
    click(dialog->findChild<QPushButton*>("testConnectionButton"));
    ASSERT_TRUE(waitUntil([&] { return result->text().startsWith(QStringLiteral("❌")); }, 10000));
    EXPECT_TRUE(result->text().contains(QStringLiteral("connexion au serveur impossible")))
        << result->text().toStdString();

    dialog->findChild<QLineEdit*>("serverEdit")->setText(server);
    click(dialog->findChild<QPushButton*>("testConnectionButton"));
    ASSERT_TRUE(
        waitUntil([&] { return result->text().startsWith(QStringLiteral("✅ Connexion réussie")); }, 10000))
        << result->text().toStdString();
    type(dialog->nameEdit(), "Caisse deux");
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));

    const std::vector<Boutique> shops = await(loadBoutiques()); // as stored
    ASSERT_EQ(shops.size(), 2u);
    EXPECT_EQ(shops.back().serveur, server);
    EXPECT_FALSE(QFileInfo::exists(StockDatabase::shopFilePath(shops.back().id))); // no file on this computer
    EXPECT_FALSE(shops.front().serveur.has_value());

    // Opened, its lists come from the server.
    await(selectBoutique(shops.back().id));
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    ArticleListView* list = find<ShopScreen>("shopScreen")->currentList();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 10000));
    EXPECT_FALSE(list->loadFailed());
}

TEST_F(ServerShopDialogTest, APasswordIsNeverStored) {
    QPointer<ShopDialog> dialog = openAddDialog();
    type(dialog->nameEdit(), "Caisse");
    // In any form libpq reads: a key, a URI, a percent-encoded key; and what libpq cannot read at
    // all (an unknown keyword, a quote left open) is refused before it is stored with its secret.
    const std::pair<QString, const char*> cases[] = {
        {server + " password=secret", "mot de passe"},
        {QStringLiteral("postgresql://caisse:SECRET@localhost/boutiquier"), "mot de passe"},
        {QStringLiteral("postgresql://localhost/boutiquier?%70assword=secret"), "mot de passe"},
        {server + " PASSWORD=secret", "chaîne de connexion illisible"},
        {server + " pass%77ord=secret", "chaîne de connexion illisible"},
        {QStringLiteral("host='localhost dbname=boutiquier"), "chaîne de connexion illisible"},
    };
    for (const auto& [text, said] : cases) {
        SCOPED_TRACE(text.toStdString());
        dialog->findChild<QLineEdit*>("serverEdit")->setText(text);
        click(dialog->findChild<QPushButton*>("confirmButton"));
        QTest::qWait(50);
        ASSERT_TRUE(dialog && dialog->isVisible()); // stays open, says why
        EXPECT_TRUE(dialog->findChild<QLabel*>("dialogError")->text().contains(QString::fromUtf8(said)))
            << dialog->findChild<QLabel*>("dialogError")->text().toStdString();
        EXPECT_EQ(await(loadBoutiques()).size(), 1u);
        EXPECT_FALSE(storedEntreprise().contains("secret"));
    }
}

TEST_F(ServerShopDialogTest, APasswordTypedGoesToLibpqsPasswordFileAndTheShopOpensWithIt) {
    // A role of the test cluster that must give its password ('essai:caisse\1').
    const QString caisse = qEnvironmentVariable("BOUTIQUIER_TEST_PG_CAISSE");
    if (caisse.isEmpty())
        GTEST_SKIP() << "no role with a password (BOUTIQUIER_TEST_PG_CAISSE): run scripts/test.sh";
    const QString secret = QStringLiteral("essai:caisse\\1");
    QFile::remove(ServerPasswordFile::path());
    QPointer<ShopDialog> dialog = openAddDialog();
    auto* result = dialog->findChild<QLabel*>("connectionResult");
    auto testConnection = [&] { return connectionTested(dialog); };
    dialog->findChild<QLineEdit*>("serverEdit")->setText(caisse);
    EXPECT_TRUE(testConnection().startsWith(QStringLiteral("❌ connexion au serveur impossible")));
    auto* password = dialog->findChild<QLineEdit*>("passwordEdit");
    ASSERT_TRUE(password->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    type(password, secret);
    EXPECT_TRUE(testConnection().startsWith(QStringLiteral("✅ Connexion réussie")))
        << result->text().toStdString();
    type(dialog->nameEdit(), "Caisse deux");
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));

    // The password is in libpq's file, for this server only and for its owner only; never in the
    // preferences.
    QFile passwords(ServerPasswordFile::path());
    ASSERT_TRUE(passwords.open(QIODevice::ReadOnly));
    const QString socketFolder = caisse.section(' ', 0, 0).mid(5); // host=<folder>
    EXPECT_EQ(QString::fromUtf8(passwords.readAll()),
              socketFolder +
                  QStringLiteral(":5432:boutiquier_caisse:boutiquier_caisse:essai\\:caisse\\\\1\n"));
    EXPECT_EQ(passwords.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_FALSE(storedEntreprise().contains(QStringLiteral("essai")));
    const Boutique shop = await(loadBoutiques()).back();
    EXPECT_EQ(shop.serveur, caisse);

    // Opened, the shop's lists come from the server with that password.
    await(selectBoutique(shop.id));
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    ArticleListView* list = find<ShopScreen>("shopScreen")->currentList();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 10000));
    EXPECT_FALSE(list->loadFailed());
    QFile::remove(ServerPasswordFile::path());
}

TEST_F(ServerShopDialogTest, AShopMovesToTheServerAndBackFromItsMenuWithItsLines) {
    {
        StockLines local(shopId, std::nullopt);
        await(local.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    }
    auto openMenuEntry = [&](const char* entry) {
        home()->openShopMenu(await(loadBoutiques()).front());
        auto* sheet = root()->findChild<BottomSheet*>("bottomSheet");
        ASSERT_NE(sheet, nullptr);
        auto* button = sheet->findChild<QPushButton*>(QString::fromLatin1(entry));
        ASSERT_NE(button, nullptr) << entry;
        button->click();
    };
    openMenuEntry("moveToServerEntry");
    ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
    QPointer<ShopDialog> dialog = shownDialog();
    auto* serverField = dialog->findChild<QLineEdit*>("serverEdit");
    EXPECT_TRUE(serverField->isVisible());
    serverField->setText(server);
    // Asked first; "Annuler" changes nothing.
    confirmation.answer = false;
    click(dialog->findChild<QPushButton*>("confirmButton"));
    QTest::qWait(20);
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_FALSE(await(loadBoutiques()).front().serveur.has_value());
    confirmation.answer = true;
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000));
    EXPECT_TRUE(confirmation.questions.last().startsWith(
        QStringLiteral("Copier toutes les lignes de « Centre » sur le serveur")));
    EXPECT_EQ(await(loadBoutiques()).front().serveur, server);
    {
        StockLines remote(shopId, server);
        auto all = remote.list(FetchParams{});
        ASSERT_TRUE(upToDateWithServer(remote.store()));
        ASSERT_TRUE(waitUntil([&] { return all->state() != StockList::State::Loading; }));
        ASSERT_EQ(all->rowCount(), 1);
        EXPECT_EQ(all->at(0).libelle, "Riz");
    }
    // And back, from the menu.
    openMenuEntry("bringHomeEntry");
    ASSERT_TRUE(waitUntil([&] { return !await(loadBoutiques()).front().serveur.has_value(); }, 10000));
}

TEST_F(ServerShopDialogTest, RestoringAServerShopReplacesItsLinesOnTheServerAndKeepsTheFormerOnes) {
    Boutique shop = await(loadBoutiques()).front();
    shop.serveur = server;
    await(updateBoutique(shop));
    StockLines remote(shopId, server);
    await(remote.insert(stockLine("Riz", 10, 2, EntryLine, 4)));
    ASSERT_TRUE(upToDateWithServer(remote.store()));
    const QString copy = await(backupServerShop(shop, *LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22)));
    await(remote.insert(stockLine("Sel", 3, 1, PurchaseLine)));
    ASSERT_TRUE(upToDateWithServer(remote.store()));
    FakeFilePicker picker;
    picker.setNextFileName(copy);
    home()->openShopMenu(shop);
    root()->findChild<BottomSheet*>("bottomSheet")->findChild<QPushButton*>("restoreEntry")->click();
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* message = TransientMessage::current(root());
            return message &&
                   message->text().startsWith(QStringLiteral("✅ Lignes restaurées sur le serveur"));
        },
        10000));
    // The question names the file and how many lines it brings.
    EXPECT_EQ(confirmation.questions.last(), "Remplacer les lignes de « Centre » par celles de « " +
                                                 QFileInfo(copy).fileName() + " » (1 ligne) ?");
    StockLines fresh(shopId, server);
    auto all = fresh.list(FetchParams{});
    ASSERT_TRUE(
        waitUntil([&] { return all->state() != StockList::State::Loading && all->rowCount() == 1; }, 10000));
    EXPECT_EQ(all->at(0).libelle, "Riz");
    // The lines the server had are kept in the application folder.
    EXPECT_FALSE(QDir(supportDir()).entryList({shopId + QStringLiteral("_backup_*.db")}).isEmpty());
    // Ids given before stay given.
    await(fresh.insert(stockLine("Thé", 1, 1, EntryLine)));
    ASSERT_TRUE(upToDateWithServer(fresh.store()));
    EXPECT_EQ(ServerConnection(server)
                  .query("SELECT id FROM boutiquier_lignes WHERE boutique = $1 AND libelle = 'Thé'", {shopId})
                  .integer(0, 0),
              3);
}

// A shop whose stored string holds a password (written by an earlier version, or by hand) is never
// connected to, and says what to do; taking the password out in "Modifier" keeps the shop where it
// is (no move), and the record no longer holds it.
TEST_F(ServerShopDialogTest, APasswordAlreadyStoredIsRefusedAndTakenOutInModifier) {
    const QString withPassword = server + " password=secret";
    await(updateBoutique(Boutique{shopId, "Centre", "Lyon", withPassword}));
    {
        StockLines lines(shopId, withPassword);
        auto entries = lines.list(plain(EntryLine));
        ASSERT_TRUE(waitUntil([&] { return entries->state() != StockList::State::Loading; }, 10000));
        EXPECT_EQ(entries->state(), StockList::State::Failed);
        EXPECT_TRUE(entries->failure().contains(QStringLiteral("« Mot de passe »")))
            << entries->failure().toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return home() && !home()->isLoading(); }));
    home()->openShopMenu(await(loadBoutiques()).front());
    auto* sheet = root()->findChild<BottomSheet*>("bottomSheet");
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("editEntry")->click();
    ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
    QPointer<ShopDialog> dialog = shownDialog();
    if (!dialog->findChild<QLineEdit*>("serverEdit")->isVisible())
        click(dialog->findChild<QPushButton*>("advancedToggle"));
    dialog->findChild<QLineEdit*>("serverEdit")->setText(server);
    const qsizetype asked = confirmation.questions.size();
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }, 10000));
    EXPECT_EQ(confirmation.questions.size(), asked); // not a move: nothing to ask
    EXPECT_EQ(await(loadBoutiques()).front().serveur, server);
}

// "Voir les boutiques du serveur" right after the authority is chosen: the list is read with it
// (it is kept first), not refused for want of one.
TEST_F(ServerShopDialogTest, TheServersShopsAreListedWithTheAuthorityJustChosen) {
    const std::optional<TestTlsServer> tls = testTlsServer();
    if (!tls)
        return;
    FakeFilePicker picker;
    QPointer<ShopDialog> dialog = openAddDialog();
    dialog->findChild<QLineEdit*>("serverEdit")->setText(tls->connection);
    picker.setNextFileName(tls->authority);
    click(dialog->findChild<QPushButton*>("authorityButton"));
    click(dialog->findChild<QPushButton*>("listServerShopsButton"));
    QLabel* message = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            message = find<QLabel>("serverShopsMessage");
            return message && !message->text().isEmpty() &&
                   !message->text().startsWith(QStringLiteral("Lecture"));
        },
        10000));
    EXPECT_FALSE(ServerAuthority::kept(tls->connection).isEmpty());
    EXPECT_FALSE(message->text().contains(QStringLiteral("autorité"))) << message->text().toStdString();
}

TEST_F(ServerShopDialogTest, AServersAuthorityChosenInTheDialogIsKeptWhenTestedAndTheShopOpensOverTls) {
    const std::optional<TestTlsServer> tls = testTlsServer();
    if (!tls)
        return;
    FakeFilePicker picker;
    QPointer<ShopDialog> dialog = openAddDialog();
    auto* note = dialog->findChild<QLabel*>("authorityNote");
    auto* choose = dialog->findChild<QPushButton*>("authorityButton");
    ASSERT_TRUE(choose->isVisible());
    auto testConnection = [&] { return connectionTested(dialog).toStdString(); };
    // Over the local socket no authority is needed.
    dialog->findChild<QLineEdit*>("serverEdit")->setText(server);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Pour un serveur d’une autre machine")))
        << note->text().toStdString();
    dialog->findChild<QLineEdit*>("serverEdit")->setText(tls->connection);
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Aucune n’est gardée pour ce serveur")))
        << note->text().toStdString();
    {
        const std::string said = testConnection();
        EXPECT_NE(said.find("aucune autorité de certification n’est gardée"), std::string::npos) << said;
    }

    // A file that is no certificate is refused when it is to be kept; nothing is kept.
    const QString notACertificate = Paths::join(downloadsDir(), QStringLiteral("notes.crt"));
    {
        QFile file(notACertificate);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bonjour\n");
    }
    picker.setNextFileName(notACertificate);
    click(choose);
    EXPECT_EQ(picker.asked, (QStringList{"crt", "pem", "cer"}));
    EXPECT_EQ(note->text(),
              QStringLiteral(
                  "« notes.crt » sera gardé pour ce serveur à l’enregistrement ou au test de la connexion."));
    {
        const std::string said = testConnection();
        EXPECT_NE(said.find("n’est pas un certificat au format PEM"), std::string::npos) << said;
    }
    EXPECT_TRUE(ServerAuthority::kept(tls->connection).isEmpty());

    // The server's own: kept at the test, which then goes through encrypted.
    picker.setNextFileName(tls->authority);
    click(choose);
    {
        const std::string said = testConnection();
        EXPECT_NE(said.find("✅ Connexion réussie"), std::string::npos) << said;
    }
    const QString kept = ServerAuthority::kept(tls->connection);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(note->text(), QStringLiteral("Gardée pour ce serveur : ") + kept);
    EXPECT_EQ(QFileInfo(kept).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // The shop stored with the string alone; opened, its lists come over the encrypted link.
    type(dialog->nameEdit(), "Caisse chiffrée");
    click(dialog->findChild<QPushButton*>("confirmButton"));
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
    const Boutique shop = await(loadBoutiques()).back();
    EXPECT_EQ(shop.serveur, tls->connection);
    await(selectBoutique(shop.id));
    ASSERT_TRUE(waitUntil([&] { return find<ShopScreen>("shopScreen") != nullptr; }));
    ArticleListView* list = find<ShopScreen>("shopScreen")->currentList();
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 10000));
    EXPECT_FALSE(list->loadFailed());
}
