#pragma once

#include "support/Fakes.h"
#include "support/TempSupportDir.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/AppRoot.h"

// The tabs of a shop's screen, in their order.
enum Tab { Articles, Inventaires, Achats, Ventes };

// A test with the real window: start-up as the application runs it, on a temporary support folder.
class GuiFixture : public TempSupportDir {
  protected:
    void TearDown() override;

    // Stores `jsonText` as the company record, runs start-up and shows the root window.
    AppRoot* startWith(const QString& jsonText);
    AppRoot* root() const { return m_root.get(); }

    template <typename T> T* find(const QString& objectName) const;
    // Lets the event loop run until `done` holds (at most 5 s).
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        return QTest::qWaitFor(done, timeoutMs);
    }
    void click(QWidget* widget);
    // The file an export just wrote, once `window` says "Export réussi ✅ : <path>" (at most 5 s);
    // empty when it does not.
    static QString exportedFile(QWidget* window);
    void type(QWidget* widget, const QString& text);

    // Answers the questions asked before a removal or a replacement ("yes" unless told).
    FakeConfirmation confirmation;
    // Whether startWith makes the file of each listed shop that has none, as the program did when
    // the shop was added (a test of a lost file says no).
    bool makeShopFiles = true;

  private:
    void makeMissingShopFiles(const QString& jsonText);
    std::unique_ptr<AppRoot> m_root;
};

template <typename T> T* GuiFixture::find(const QString& objectName) const {
    return m_root ? m_root->findChild<T*>(objectName) : nullptr;
}
