#pragma once

#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/ServerShopStore.h"
#include "support/ServerProxy.h"
#include "support/ServerShopFixture.h"

#include <QLineEdit>

#include <memory>

// The real window on a server shop "Centre" reached through a proxy the test can cut. The till reads
// its copy of the shop `copyDelayMs` after opening it (ServerShopStore::copyDelayMs).
class ServerShopWindow : public ServerGuiFixture {
  protected:
    explicit ServerShopWindow(int copyDelayMs) : m_copyDelayMs(copyDelayMs) {}
    void SetUp() override {
        ServerGuiFixture::SetUp();
        if (server.isEmpty())
            return;
        ServerShopStore::copyDelayMs = m_copyDelayMs;
        proxy = std::make_unique<ServerProxy>(server, rootDir());
        startWith(QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"Centre","ville":"Lyon","serveur":"%2"}],)"
                                 R"("selectedBoutiqueId":"%1"})")
                      .arg(shopId, proxy->connectionString()));
        ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    }
    void TearDown() override {
        ServerGuiFixture::TearDown();
        proxy.reset();
        ServerShopStore::copyDelayMs = ServerShopStore::kCopyDelayMs;
    }
    ShopScreen* screen() const { return find<ShopScreen>("shopScreen"); }
    ArticleListView* list() const { return screen()->currentList(); }
    QLineEdit* field(const char* name) const {
        return list()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Types a line's label, quantity, minimum and price into the form.
    void typeLine(const QStringList& texts) {
        int typed = 0;
        for (const char* name : {"labelFieldEdit", "quantityFieldEdit", "minimumFieldEdit", "priceFieldEdit"})
            type(field(name), texts[typed++]);
    }

    std::unique_ptr<ServerProxy> proxy;

  private:
    int m_copyDelayMs;
};
