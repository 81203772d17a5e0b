/*
 * Runs the shop operations on a preferences file in a temporary folder and compares the stored
 * JSON text as a whole, so key order, spaces and unknown keys count. Three places are watched: the
 * stored record, the values published in AppState and the logs. Adding, updating and deleting edit
 * the stored record, while loading and selecting also publish it. currentBoutique() answers from
 * the published record, so it can differ from the store until the next load or selection.
 */
#include "store/ShopOperations.h"
#include "core/AppState.h"
#include "core/ProcessInstance.h"
#include "db/StockDatabase.h"
#include "store/PreferencesStore.h"
#include "store/ShopOperations.h"
#include "store/Startup.h"
#include "support/Await.h"
#include "support/TempSupportDir.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using ShopOperationsTest = TempSupportDir;

TEST_F(ShopOperationsTest, NewIdsAreDistinctVersionFourUuids) {
    // The third group must start with 4, the UUID version, and the fourth with 8, 9, a or b, the
    // variant. Capitals and braces do not match.
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = newShopId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so 200 entries mean that no id came twice.
    EXPECT_EQ(seen.size(), 200);
}

TEST_F(ShopOperationsTest, AddKeepsTextsAndUnknownKeysAndCreatesTheFile) {
    writeStoredEntreprise(R"({"raison":"SARL","boutiques":[{"id":"b1","nom":"A","ville":"B","note":1}]})");
    const Boutique first = await(addBoutique("  Centre ", " Lyon "));
    // The same texts again: nothing refuses a second shop with the same name and town, and the id
    // alone tells them apart.
    const Boutique second = await(addBoutique("  Centre ", " Lyon "));
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.nom, "  Centre ");
    // New shops go after "b1" in the order of the calls, and "note" and "raison", which the
    // records do not know, survive the edit.
    EXPECT_EQ(
        storedEntreprise(),
        QString(
            R"({"raison":"SARL","boutiques":[{"id":"b1","nom":"A","ville":"B","note":1},)"
            R"({"id":"%1","nom":"  Centre ","ville":" Lyon "},{"id":"%2","nom":"  Centre ","ville":" Lyon "}]})")
            .arg(first.id, second.id));
    EXPECT_TRUE(QFileInfo::exists(StockDatabase::shopFilePath(first.id)));
    EXPECT_TRUE(logs.contains("✅ Base créée pour la boutique " + first.id + " : " +
                              StockDatabase::shopFilePath(first.id)));
    const auto list = await(loadBoutiques());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], second);
}

TEST_F(ShopOperationsTest, AddWithoutStoredRecordStoresOnlyTheShops) {
    const Boutique shop = await(addBoutique("N", "V"));
    // Adding a shop does not select it: no "selectedBoutiqueId" key appears.
    EXPECT_EQ(storedEntreprise(),
              QString(R"({"boutiques":[{"id":"%1","nom":"N","ville":"V"}]})").arg(shop.id));
}

TEST_F(ShopOperationsTest, UpdateDeleteAndSelectEditTheStoredObjectInPlace) {
    writeStoredEntreprise(
        R"({"boutiques":[{"id":"a","nom":"A","ville":"X"},{"id":"b","nom":"B","ville":"Y"}],"selectedBoutiqueId":"a","raison":"SARL"})");
    // An empty town is a value like another: it replaces "Y" and is stored as "".
    await(updateBoutique(Boutique{"b", "Bé", ""}));
    // A shop the record no longer holds is a failure, never a silent return.
    EXPECT_NE(awaitError(updateBoutique(Boutique{"zz", "Z", "Z"})).find("supprimée"), std::string::npos);
    EXPECT_NE(awaitError(deleteBoutique("zz")).find("supprimée"), std::string::npos);
    EXPECT_EQ(
        storedEntreprise(),
        QStringLiteral(
            R"({"boutiques":[{"id":"a","nom":"A","ville":"X"},{"id":"b","nom":"Bé","ville":""}],"selectedBoutiqueId":"a","raison":"SARL"})"));
    // "a" is the selected shop. Deleting it leaves "selectedBoutiqueId" at "a", so a stored
    // selection may name a shop that is gone.
    await(deleteBoutique("a"));
    EXPECT_EQ(
        storedEntreprise(),
        QStringLiteral(
            R"({"boutiques":[{"id":"b","nom":"Bé","ville":""}],"selectedBoutiqueId":"a","raison":"SARL"})"));

    // Observers see the new selection with the former record, then the fresh record.
    QStringList heard;
    // Subscribing does not report the current value: the exact list expected below holds what the
    // selection alone sends.
    AppState::instance().selectedBoutiqueId.subscribe(
        [&](const auto& id) { heard << "id:" + id.value_or("none"); });
    AppState::instance().entreprise.subscribe(
        [&](const EntreprisePtr& e) { heard << "record:" + e->selectedBoutiqueId.value_or("none"); });
    // The record holds just "b", yet "0" is accepted, whereas another id that no shop bears is
    // refused.
    await(selectBoutique("0"));
    EXPECT_EQ(heard, QStringList({"id:0", "record:0"}));
    EXPECT_EQ(
        storedEntreprise(),
        QStringLiteral(
            R"({"boutiques":[{"id":"b","nom":"Bé","ville":""}],"selectedBoutiqueId":"0","raison":"SARL"})"));
    EXPECT_TRUE(logs.contains("✅ Boutique sélectionnée mise à jour dans l’entreprise : 0"));

    // The next whole save drops what the records do not know.
    await(saveEntreprise(*AppState::instance().entreprise.value()));
    EXPECT_EQ(storedEntreprise(),
              QStringLiteral(R"({"boutiques":[{"id":"b","nom":"Bé","ville":""}],"selectedBoutiqueId":"0"})"));
}

TEST_F(ShopOperationsTest, WithoutStoredRecordNothingIsWrittenAndEachSaysWhy) {
    // The three calls all finish before the loop body first runs, so the checks after the loop
    // cover their combined effect.
    for (const std::string& error : {awaitError(updateBoutique(Boutique{"a", "A", "A"})),
                                     awaitError(deleteBoutique("a")), awaitError(selectBoutique("a"))})
        EXPECT_NE(error.find("aucune entreprise"), std::string::npos) << error;
    EXPECT_EQ(storedEntreprise(), "<no file>");
    EXPECT_TRUE(logs.contains("⚠️ Impossible d’enregistrer : aucune entreprise trouvée."));
    // The refused selection was not published either: observers must not hear of an id that could
    // not be stored.
    EXPECT_EQ(AppState::instance().selectedBoutiqueId.value(), std::nullopt);
    // Reading without a record gives an empty list, not a failure, unlike the three edits above.
    EXPECT_TRUE(await(loadBoutiques()).empty());
}

TEST_F(ShopOperationsTest, CurrentShopFollowsThePublishedRecord) {
    EXPECT_EQ(currentBoutique(), std::nullopt);
    EXPECT_TRUE(logs.contains("⚠️ Aucune entreprise ou boutique sélectionnée."));
    writeStoredEntreprise(
        R"({"boutiques":[{"id":"a","nom":"A","ville":"X"},{"id":"b","nom":"B","ville":"Y"}],"selectedBoutiqueId":"a"})");
    await(loadEntreprise());
    EXPECT_EQ(currentBoutique(), (Boutique{"a", "A", "X"}));
    await(deleteBoutique("a"));
    EXPECT_EQ(currentBoutique(), (Boutique{"a", "A", "X"})); // the snapshot lags behind the store
    await(selectBoutique("b"));
    // Selecting publishes the record read from the store, so the snapshot catches up and "b" is
    // found.
    EXPECT_EQ(currentBoutique(), (Boutique{"b", "B", "Y"}));
    // A shop the record no longer holds cannot be selected; a record edited so is not found.
    EXPECT_NE(awaitError(selectBoutique("a")).find("aucune boutique ne porte l’identifiant « a »"),
              std::string::npos);
    EXPECT_EQ(currentBoutique(), (Boutique{"b", "B", "Y"}));
    writeStoredEntreprise(R"({"boutiques":[{"id":"b","nom":"B","ville":"Y"}],"selectedBoutiqueId":"a"})");
    // The opened preferences outlive the file's change. Without this reset the load below would
    // still see the former text.
    ProcessInstance<OpenedPreferences>::reset(); // read the file again
    await(loadEntreprise());
    // Emptied so that the three entries counted below come from the single currentBoutique() call.
    logs.clear();
    EXPECT_EQ(currentBoutique(), std::nullopt);
    ASSERT_EQ(logs.size(), 3);
    EXPECT_TRUE(logs[2].startsWith("❌ Erreur récupération boutique : "));
}

TEST_F(ShopOperationsTest, BrokenStoredTextsFailWithoutWriting) {
    writeStoredEntreprise("not json");
    EXPECT_NE(awaitError(addBoutique("a", "b")), "");
    EXPECT_NE(awaitError(loadBoutiques()), "");
    EXPECT_NE(awaitError(selectBoutique("x")), "");
    // The unreadable text must survive all three failures, since it may be the only trace of the
    // user's shops.
    EXPECT_EQ(storedEntreprise(), "not json");
}
