/*
 * Pins down when the shared state tells its observers about a change, and which root screen
 * follows from that state. Texts are compared by content and records by object identity; the
 * notifier joins both into one snapshot per change. The routing tests build their snapshots by
 * hand and leave the shared state alone.
 */
#include "core/AppState.h"
#include "core/AppStateNotifier.h"
#include "support/TempSupportDir.h"

#include <gtest/gtest.h>

using AppStateTest = TempSupportDir;

TEST_F(AppStateTest, TextsNotifyOnlyWhenTheirContentChanges) {
    auto& selected = AppState::instance().selectedBoutiqueId;
    QStringList heard;
    selected.subscribe([&](const auto& v) { heard << "first:" + v.value_or("none"); });
    selected.subscribe([&](const auto& v) { heard << "second:" + v.value_or("none"); });

    selected.set(QStringLiteral("a"));
    selected.set(QString::fromLatin1("a")); // equal content, another object
    selected.set(std::nullopt);
    selected.set(std::nullopt);

    // Four calls to set() make two real changes, each heard by both observers in the order they
    // subscribed.
    EXPECT_EQ(heard, QStringList({"first:a", "second:a", "first:none", "second:none"}));
}

TEST_F(AppStateTest, RecordsNotifyOnEveryNewObjectEvenWithEqualContent) {
    auto& entreprise = AppState::instance().entreprise;
    int heard = 0;
    entreprise.subscribe([&](const EntreprisePtr&) { ++heard; });
    auto record = std::make_shared<const Entreprise>();
    entreprise.set(record);
    entreprise.set(record);
    entreprise.set(std::make_shared<const Entreprise>(*record));
    // The first set() replaces another value and the second repeats the same pointer, so it is
    // silent. The copy has equal content but a new address, which makes two.
    EXPECT_EQ(heard, 2);
}

TEST_F(AppStateTest, UnsubscribedObserversHearNothing) {
    auto& selected = AppState::instance().selectedBoutiqueId;
    int heard = 0;
    const int id = selected.subscribe([&](const auto&) { ++heard; });
    selected.set(QStringLiteral("x"));
    selected.unsubscribe(id);
    selected.set(QStringLiteral("y"));
    EXPECT_EQ(heard, 1);
}

TEST_F(AppStateTest, NotifierMakesANewSnapshotOnEitherChange) {
    auto& notifier = AppStateNotifier::instance();
    std::vector<AppStateSnapshotPtr> snapshots;
    notifier.snapshot.subscribe([&](const AppStateSnapshotPtr& s) { snapshots.push_back(s); });
    AppState::instance().selectedBoutiqueId.set(QStringLiteral("0"));
    auto record = std::make_shared<const Entreprise>();
    AppState::instance().entreprise.set(record);
    AppState::instance().selectedBoutiqueId.set(QStringLiteral("0")); // unchanged: nothing
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0]->selectedBoutiqueId, QStringLiteral("0"));
    // The earlier snapshot still has no record after one was set: a change makes a new object and
    // leaves those already handed out as they were.
    EXPECT_EQ(snapshots[0]->entreprise, nullptr);
    EXPECT_EQ(snapshots[1]->entreprise, record);
}

TEST(RoutingTest, OnlyTheExactTextZeroShowsTheChooser) {
    // The id is neither trimmed nor read as a number, so " 0" and "00" count as shop ids. The
    // snapshots carry no record, so "articles" gives the shop here although nothing lists it.
    const std::vector<std::pair<std::optional<QString>, RootScreen>> cases{
        {QStringLiteral("0"), RootScreen::Home},  {QStringLiteral(" 0"), RootScreen::Shop},
        {QStringLiteral("00"), RootScreen::Shop}, {QStringLiteral(""), RootScreen::Shop},
        {std::nullopt, RootScreen::Shop},         {QStringLiteral("articles"), RootScreen::Shop},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(routeFor(AppStateSnapshot{nullptr, id}), expected) << id.value_or("none").toStdString();
}

TEST(RoutingTest, ASelectedShopTheRecordDoesNotListOpensTheChooser) {
    Entreprise record;
    record.boutiques = {Boutique{"a", "Centre", ""}};
    const auto loaded = std::make_shared<const Entreprise>(record);
    EXPECT_EQ(routeFor(AppStateSnapshot{loaded, QStringLiteral("a")}), RootScreen::Shop);
    // Once a record is loaded, an id missing from its list leads to the chooser instead of a shop
    // screen with nothing to show.
    EXPECT_EQ(routeFor(AppStateSnapshot{loaded, QStringLiteral("gone")}), RootScreen::Home);
    EXPECT_EQ(routeFor(AppStateSnapshot{loaded, QStringLiteral("0")}), RootScreen::Home);
}
