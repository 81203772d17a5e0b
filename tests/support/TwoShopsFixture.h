#pragma once

#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "support/GuiFixture.h"
#include "support/ShopLists.h"

#include <QTabBar>

#include <memory>

// The real window on a company of two shops kept in files, "Centre" (id "shop") and "Port" (id
// "other"), at a fixed moment (17/05/2024 14:03:22); `selected`: the shop the window opens on ("0":
// the chooser).
class TwoShopsFixture : public GuiFixture {
  protected:
    void startOn(const char* selected) {
        clock = std::make_unique<FakeClock>(*LocalDateTime::fromParts(2024, 5, 17, 14, 3, 22));
        startWith(QStringLiteral(R"({"boutiques":[{"id":"shop","nom":"Centre","ville":"Lyon"},)"
                                 R"({"id":"other","nom":"Port","ville":"Brest"}],"selectedBoutiqueId":"%1"})")
                      .arg(QLatin1String(selected)));
    }
    void TearDown() override {
        clock.reset();
        GuiFixture::TearDown();
    }
    // The shop screen the window shows now (one being replaced may linger until deleted).
    ShopScreen* screen() const { return qobject_cast<ShopScreen*>(root()->rootScreen()); }
    ArticleListView* list() const { return screen()->currentList(); }
    void openTab(Tab tab) {
        screen()->tabBar()->setCurrentIndex(tab);
        ASSERT_TRUE(waitUntil([&] { return list() && !list()->isLoading(); }));
    }

    std::unique_ptr<FakeClock> clock;
};
