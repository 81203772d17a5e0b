#pragma once

#include "core/AppStateNotifier.h"

#include <QCoroTask>
#include <QWidget>

class PageStack;

// The window's root: the page stack whose first page follows the app-wide state, showing the shop
// chooser when no shop is selected ("0") and the shop screen otherwise.
class AppRoot final : public QWidget {
    Q_OBJECT
  public:
    // The smallest window in which every control is in reach.
    static constexpr QSize kMinimumSize{640, 480};
    // The first size of the window: 1280 × 800, or less on a smaller screen, never below the minimum.
    static QSize startSize(const QSize& availableOnScreen);

    explicit AppRoot(QWidget* parent = nullptr);
    ~AppRoot() override;

    PageStack* pages() const { return m_pages; }
    // The screen the routing shows now (HomeScreen or ShopScreen).
    QWidget* rootScreen() const { return m_screen; }

  private:
    // Says once where the copy of a damaged preferences file was kept.
    QCoro::Task<> tellAboutDamagedPreferences();
    // Swaps the screen when the kind changes; runs once per turn of the event loop, after every
    // change made meanwhile (a selection and its record arrive one after the other).
    void route();
    void scheduleRoute();

    PageStack* m_pages;
    QWidget* m_rootPage;
    QWidget* m_screen = nullptr;
    std::optional<RootScreen> m_kind;
    int m_subscription = 0;
    bool m_routeScheduled = false;
};
