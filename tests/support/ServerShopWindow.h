#pragma once

#include "screens/stock/ArticleListView.h"
#include "screens/stock/ShopScreen.h"
#include "store/ShopSync.h"
#include "support/ServerProxy.h"
#include "support/ServerShopFixture.h"

#include <QLineEdit>

#include <memory>

// The real window on a server shop "Centre" reached through a proxy the test can cut, from the
// opening when `awayAtOpening` (the till then holds no copy of the shop read from the server).
class ServerShopWindow : public ServerGuiFixture {
  protected:
    explicit ServerShopWindow(bool awayAtOpening) : m_awayAtOpening(awayAtOpening) {}
    void SetUp() override {
        ServerGuiFixture::SetUp();
        if (server.isEmpty())
            return;
        proxy = std::make_unique<ServerProxy>(server, rootDir());
        if (m_awayAtOpening)
            proxy->stop();
        beforeOpening();
        startWith(QStringLiteral(R"({"boutiques":[{"id":"%1","nom":"Centre","ville":"Lyon","serveur":"%2"}],)"
                                 R"("selectedBoutiqueId":"%1"})")
                      .arg(shopId, proxy->connectionString()));
        ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    }
    void TearDown() override {
        ServerGuiFixture::TearDown();
        proxy.reset();
    }
    // What the server holds, and the till, before the window opens the shop.
    virtual void beforeOpening() {}
    ShopScreen* screen() const { return find<ShopScreen>("shopScreen"); }
    // Every write of the till is on the server and its copy holds what the server announced.
    bool upToDate(int timeoutMs = 15000) const {
        return waitUntil(
            [&] {
                const std::shared_ptr<ShopSync> sync = ShopSync::openFor(shopId);
                return sync && sync->state().value().phase == SyncState::Phase::UpToDate;
            },
            timeoutMs);
    }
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
    bool m_awayAtOpening;
};
