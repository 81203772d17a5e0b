#include "app/AppRoot.h"
#include "core/AppState.h"
#include "screens/home/HomeScreen.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopOperations.h"
#include "support/Await.h"
#include "support/GuiFixture.h"

#include <QDir>
#include <QFile>

using AppRootTest = GuiFixture;

TEST_F(AppRootTest, FirstStartShowsTheDefaultShop) {
    startWith({});
    EXPECT_EQ(root()->windowTitle(), "Boutiquier");
    ASSERT_NE(qobject_cast<ShopScreen*>(root()->rootScreen()), nullptr);
    EXPECT_EQ(
        storedEntreprise(),
        R"({"boutiques":[{"id":"articles","nom":"Main","ville":"Default"}],"selectedBoutiqueId":"articles"})");
    ASSERT_TRUE(waitUntil([&] { return logs.contains("✅ Boutique sélectionnée chargée : articles"); }));
    EXPECT_EQ(logs.count("🆕 Boutique par défaut ajoutée : Main"), 1);
}

TEST_F(AppRootTest, ScreensFollowTheSelectionAndKeepTheirStateOtherwise) {
    startWith(R"({"boutiques":[{"id":"a","nom":"Centre","ville":"Lyon"}],"selectedBoutiqueId":"0"})");
    QWidget* home = root()->rootScreen();
    ASSERT_NE(qobject_cast<HomeScreen*>(home), nullptr);
    // The second loads of start-up publish a new record: the same kind keeps its screen.
    ASSERT_TRUE(waitUntil([&] { return logs.contains("✅ Boutique sélectionnée chargée : 0"); }));
    EXPECT_EQ(root()->rootScreen(), home);

    await(selectBoutique("a"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ShopScreen*>(root()->rootScreen()) != nullptr; }));
    QWidget* shop = root()->rootScreen();
    EXPECT_FALSE(logs.join('\n').contains("❌")); // the screen reads the fresh record
    for (const char* id : {"unknown", ""}) {
        // An id the record does not hold is refused; the screen stays.
        EXPECT_NE(awaitError(selectBoutique(id)), "") << id;
        QTest::qWait(5);
        EXPECT_EQ(root()->rootScreen(), shop) << id;
    }
    await(selectBoutique("0"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<HomeScreen*>(root()->rootScreen()) != nullptr; }));
}

// A damaged preferences file: the window says where its copy is, once, before anything else.
TEST_F(AppRootTest, ADamagedPreferencesFileIsNamedInAWarningAtStart) {
    QFile damaged(preferencesPath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ \"boutiquier.entreprise\": \"{\\\"boutiques\\\": [ coupé");
    damaged.close();
    startWith({});
    ASSERT_TRUE(waitUntil([&] { return !confirmation.told.isEmpty(); }));
    const QStringList aside = QDir(supportDir()).entryList({"preferences.json.illisible-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(
        confirmation.told.first().contains(QDir::toNativeSeparators(supportDir() + "/" + aside.first())))
        << confirmation.told.first().toStdString();
    EXPECT_TRUE(confirmation.told.first().startsWith("Le fichier des préférences était illisible"));
    // A second window of the same run says nothing more.
    startWith({});
    QTest::qWait(20);
    EXPECT_EQ(confirmation.told.size(), 1);
}
