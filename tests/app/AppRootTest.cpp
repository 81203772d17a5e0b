#include "app/AppRoot.h"
#include "core/AppState.h"
#include "core/ProcessInstance.h"
#include "screens/home/HomeScreen.h"
#include "screens/stock/ShopScreen.h"
#include "store/PreferencesStore.h"
#include "store/ShopOperations.h"
#include "store/Startup.h"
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

// A damaged or emptied preferences file: the window says what happened and where its copy is,
// once, before anything else; the shops come back from the spare copy the last write left.
TEST_F(AppRootTest, ADamagedOrEmptiedPreferencesFileIsSaidAndTheShopsComeBackFromItsSpare) {
    struct Case {
        const char* name;
        QByteArray content;
        bool spare;
        const char* start;
    };
    const Case cases[] = {
        {"damaged", "{ \"boutiquier.entreprise\": \"{\\\"boutiques\\\": [ coupé", false,
         "Le fichier des préférences était illisible : Boutiquier a démarré sans"},
        {"emptied", "", false, "Le fichier des préférences était vide : Boutiquier a démarré sans"},
        {"blanks", " \n\n", false, "Le fichier des préférences était vide : Boutiquier a démarré sans"},
        {"damaged, spare", "{ coupé", true,
         "Le fichier des préférences était illisible : Boutiquier a repris"},
        {"emptied, spare", "", true, "Le fichier des préférences était vide : Boutiquier a repris"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        confirmation.told.clear();
        if (c.spare) {
            // An earlier session's last write left the spare copy; this run opens the file anew.
            await(prepareStorage());
            PreferencesStore* store = await(PreferencesStore::open());
            await(store->write(kEntrepriseKey,
                               R"({"boutiques":[{"id":"a","nom":"Nord","ville":"Lyon"},)"
                               R"({"id":"b","nom":"Sud","ville":"Lyon"}],"selectedBoutiqueId":null})"));
            ProcessInstance<OpenedPreferences>::get().store.reset();
        }
        QFile damaged(preferencesPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(c.content);
        damaged.close();
        startWith({});
        ASSERT_TRUE(waitUntil([&] { return !confirmation.told.isEmpty(); }));
        const QStringList aside = QDir(supportDir()).entryList({"preferences.json.illisible-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(
            confirmation.told.first().contains(QDir::toNativeSeparators(supportDir() + "/" + aside.first())))
            << confirmation.told.first().toStdString();
        EXPECT_TRUE(confirmation.told.first().startsWith(c.start)) << confirmation.told.first().toStdString();
        QStringList names;
        if (const EntreprisePtr company = AppState::instance().entreprise.value())
            for (const Boutique& shop : company->boutiques)
                names << shop.nom;
        EXPECT_EQ(names, c.spare ? QStringList({"Nord", "Sud"}) : QStringList("Main"));
        // A second window of the same run says nothing more.
        startWith({});
        QTest::qWait(20);
        EXPECT_EQ(confirmation.told.size(), 1);
    }
}
