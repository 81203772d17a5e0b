/*
 * Drives the web page screen with a fake view in place of an engine, so that loading states,
 * address changes and failures are raised by hand and their effect on the loading layer, the error
 * text and the log can be read at once. The fixture installs a factory that hands the fake over to
 * the screen and keeps a plain pointer to it. A start error has to be set before the page is
 * opened, because the factory copies it into the view it makes. Two plain tests check the scroll
 * script and the module paths without a screen.
 */
#include "screens/web/WebPageScreen.h"
#include "support/Fakes.h"
#include "support/TempSupportDir.h"
#include "ui/PageStack.h"
#include "ui/Spinner.h"
#include "ui/TransientMessage.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

class WebPageScreenTest : public TempSupportDir {
  protected:
    void SetUp() override {
        TempSupportDir::SetUp();
        webViewFactory() = [this] {
            auto view = std::make_unique<FakeWebView>();
            view->initError = nextInitError;
            // The pointer is taken before ownership moves to the caller; it is valid only as long
            // as the page that holds the view.
            fake = view.get();
            return std::unique_ptr<WebView>(std::move(view));
        };
    }
    void TearDown() override {
        // The page goes first, while what the base fixture set up is still in place.
        page.reset();
        TempSupportDir::TearDown();
    }
    void open() {
        page = std::make_unique<WebPageScreen>("https://example.org/", "Dorvel Online");
        page->resize(800, 600);
        page->show();
        // Lets the event loop run, so that work queued while showing the page is done before a
        // test looks at it.
        QTest::qWait(1);
    }
    // A widget counts as visible only when its parents are shown too, so this needs a page that
    // has been opened.
    bool layerShown() const { return page->findChild<QWidget*>("loadingLayer")->isVisible(); }
    void wheel(QWidget* target, int angleY) {
        QWheelEvent event(QPointF(50, 50), target->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, angleY),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent directly, not queued: the handling is over on return and the scripts can be checked
        // on the next line.
        QCoreApplication::sendEvent(target, &event);
    }

    std::optional<QString> nextInitError;
    FakeWebView* fake = nullptr;
    std::unique_ptr<WebPageScreen> page;
};

TEST(WebScrollScriptTest, NegatedDeltaAsShortestDecimal) {
    // The sign turns and a whole number keeps one decimal: 20 gives -20.0, and -3 gives 3.0 rather
    // than a double minus.
    EXPECT_EQ(WebPageScreen::scrollScript(20), "window.scrollBy(0, -20.0);");
    EXPECT_EQ(WebPageScreen::scrollScript(12.5), "window.scrollBy(0, -12.5);");
    EXPECT_EQ(WebPageScreen::scrollScript(-3), "window.scrollBy(0, 3.0);");
}

TEST_F(WebPageScreenTest, StatesFollowTheViewEvents) {
    open();
    ASSERT_TRUE(page->isReady());
    EXPECT_EQ(fake->loaded, QStringList("https://example.org/"));
    EXPECT_TRUE(layerShown()); // loading until the navigation completes
    fake->changeState(WebView::LoadingState::Loading);
    EXPECT_TRUE(layerShown());
    fake->changeState(WebView::LoadingState::NavigationCompleted);
    EXPECT_FALSE(layerShown());
    fake->changeUrl("https://example.org/a");
    EXPECT_TRUE(layerShown());
    fake->changeUrl("https://example.org/b"); // raised again while shown
    EXPECT_TRUE(layerShown());
    // The None state does not lower the layer; after an address change it stays until a navigation
    // completes.
    fake->changeState(WebView::LoadingState::None);
    EXPECT_TRUE(layerShown());
    fake->changeState(WebView::LoadingState::NavigationCompleted);
    EXPECT_FALSE(layerShown());
}

TEST_F(WebPageScreenTest, WheelRunsTheScriptOnlyWithoutTheLayer) {
    open();
    wheel(fake->widget(), -120); // a downward notch
    // A movement made under the layer is dropped, not kept for later: the final list holds just
    // the two made after it was lowered.
    EXPECT_TRUE(fake->scripts.isEmpty());
    fake->changeState(WebView::LoadingState::NavigationCompleted);
    wheel(fake->widget(), -120); // down: the page scrolls down
    wheel(fake->widget(), 15);   // up
    // The angle is scaled by 100/120, then negated: -120 becomes -100 and scrolls by 100.0, while
    // 15 becomes 12.5 and scrolls by -12.5.
    EXPECT_EQ(fake->scripts, QStringList({"window.scrollBy(0, 100.0);", "window.scrollBy(0, -12.5);"}));
}

TEST_F(WebPageScreenTest, AViewThatCannotStartShowsTheErrorAndKeepsTheSpinner) {
    nextInitError = QStringLiteral("pas de moteur");
    open();
    EXPECT_FALSE(page->isReady());
    EXPECT_TRUE(logs.contains("Erreur WebView: pas de moteur"));
    auto* message = TransientMessage::current(page.get());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Erreur de chargement : pas de moteur");
    EXPECT_TRUE(page->findChild<Spinner*>("progressSpinner")->isVisible());
}

TEST_F(WebPageScreenTest, NoEventReachesAClosedPage) {
    open();
    FakeWebView* view = fake;
    // A QPointer turns null when its widget is destroyed, so it can still be asked after the page
    // is gone, unlike the plain pointer to the view.
    QPointer<QWidget> viewWidget = view->widget();
    page.reset();
    EXPECT_TRUE(viewWidget.isNull()); // the view was released with the page
}

TEST_F(WebPageScreenTest, APageThatCannotLoadSaysSoInFrenchAndTriesAgain) {
    open();
    // Moves away from the start address first, so that the retry can be seen to ask for the failed
    // address and not the first one.
    fake->changeUrl("https://example.org/compte");
    fake->failLoad("net::ERR_INTERNET_DISCONNECTED (-106)");
    ASSERT_TRUE(page->isFailureShown());
    auto* text = page->findChild<QLabel*>("pageFailureText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), "Page inaccessible. Vérifiez la connexion Internet.");
    EXPECT_FALSE(fake->widget()->isVisible()); // never the engine's own page
    EXPECT_TRUE(logs.contains(
        "Page inaccessible : https://example.org/compte : net::ERR_INTERNET_DISCONNECTED (-106)"));
    auto* retry = page->findChild<QPushButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisible());
    // A message of the window, even on a low one, stays off the error and its button.
    page->resize(800, 150);
    QTest::qWait(1);
    TransientMessage::show(page.get(), "Sauvegarde réussie ✅ : /home/lea/Téléchargements/Centre.db");
    auto* message = TransientMessage::current(page.get());
    ASSERT_NE(message, nullptr);
    // Each widget's rectangle is mapped to the page's coordinates before it is compared with the
    // message's. The casts give the list a single element type.
    for (QWidget* kept : {static_cast<QWidget*>(text), static_cast<QWidget*>(retry)})
        EXPECT_FALSE(message->geometry().intersects(QRect(kept->mapTo(page.get(), QPoint()), kept->size())))
            << kept->objectName().toStdString();
    page->resize(800, 600);
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::qWait(1);
    // The address that failed is asked for again, under the loading layer.
    EXPECT_EQ(fake->loaded, QStringList({"https://example.org/", "https://example.org/compte"}));
    EXPECT_FALSE(page->isFailureShown());
    EXPECT_TRUE(layerShown());
    fake->changeState(WebView::LoadingState::NavigationCompleted);
    EXPECT_FALSE(layerShown());
    EXPECT_TRUE(fake->widget()->isVisible());
}

TEST_F(WebPageScreenTest, EscapeAndAltLeftLeaveThePageEvenFromInsideIt) {
    // On a stack, as in the window; the keys go to the page's own view (the engine keeps them).
    for (const auto& [key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Left, Qt::AltModifier}}) {
        PageStack stack;
        // A first widget lies underneath, so leaving the page takes the count from 2 to 1.
        stack.addWidget(new QWidget);
        stack.resize(800, 600);
        stack.show();
        auto* shown = new WebPageScreen("https://example.org/", "Dorvel Online");
        stack.push(shown);
        QTest::qWait(1);
        // The factory has pointed the fake at this round's view, so the state and the key below
        // reach the page just pushed.
        fake->changeState(WebView::LoadingState::NavigationCompleted);
        QTest::keyClick(fake->widget(), key, modifiers);
        // Waited for, since the page need not be off the stack as soon as the key is handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return stack.count() == 1; }, 2000)) << key;
    }
}

TEST(WebEngineModuleTest, FoundBesideTheProgramThenWhereItIsInstalled) {
    // The paths are worked out from the program's folder alone: first the folder itself, then
    // lib/boutiquier beside it, so /usr/bin leads to /usr/lib/boutiquier. None of these folders
    // has to exist.
    EXPECT_EQ(webEngineModulePaths("/home/a/build/bin"),
              QStringList({"/home/a/build/bin/boutiquier_webengine",
                           "/home/a/build/lib/boutiquier/boutiquier_webengine"}));
    EXPECT_EQ(webEngineModulePaths("/tmp/unpacked/usr/bin"),
              QStringList({"/tmp/unpacked/usr/bin/boutiquier_webengine",
                           "/tmp/unpacked/usr/lib/boutiquier/boutiquier_webengine"}));
}
