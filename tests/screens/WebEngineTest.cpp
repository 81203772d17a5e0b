// The web page with the real engine: a local page scrolled by a forwarded wheel movement.
#include "db/DatabaseWorker.h"
#include "screens/web/WebPageScreen.h"
#include "support/TempSupportDir.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {
// Reads a number back from the page: a script puts it in the page title.
double pageNumber(WebPageScreen& page, const QString& expression) {
    QWidget* view = page.webView()->widget();
    // The script's result comes back through the title, which the widget exposes as a property, so
    // no engine header is needed here. The "n:" prefix tells it from a title the page set itself.
    page.webView()->runScript(QStringLiteral("document.title = 'n:' + String(%1);").arg(expression));
    double value = -1;
    const bool read = QTest::qWaitFor(
        [&] {
            const QString title = view->property("title").toString();
            bool ok = false;
            if (title.startsWith(QLatin1String("n:")))
                value = title.mid(2).toDouble(&ok);
            return ok;
        },
        5000);
    // -1 stands for no answer within 5 seconds. A title left by an earlier call also counts as an
    // answer, so a caller waiting for a change has to ask repeatedly.
    return read ? value : -1;
}
} // namespace

using WebEngineTest = TempSupportDir;

TEST_F(WebEngineTest, AWheelMovementScrollsTheLocalPage) {
    const QString file = rootDir() + "/page.html";
    QFile html(file);
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body style='margin:0'><div style='height:5000px'>Boutiquier</div></body></html>");
    html.close();

    WebPageScreen page(QUrl::fromLocalFile(file).toString(), QStringLiteral("Page"));
    // The class name shows whether the real engine is behind the page; with any other widget there
    // is nothing to test.
    if (qstrcmp(page.webView()->widget()->metaObject()->className(), "QWebEngineView") != 0)
        GTEST_SKIP() << "the web engine module could not be loaded";
    page.resize(800, 600);
    page.show();
    if (!QTest::qWaitFor([&] { return page.isReady() && !page.isLoadingShown(); }, 60000))
        GTEST_SKIP() << "the web engine did not load a local page on this machine";

    const QWidget* view = page.webView()->widget();
    const QPoint middle(view->width() / 2, view->height() / 2);
    // An angle of -120 is one wheel notch downwards.
    QWheelEvent down(middle, view->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page.webView()->widget(), &down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageNumber(page, "window.scrollY") > 0; }, 10000));
}

int main(int argc, char** argv) {
    // Qt needs this attribute set before the application object exists, and the platform name
    // below is likewise read when that object is built.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The worker is stopped while the application object is still alive, hence the result kept in
    // a variable.
    DatabaseWorker::shutdown();
    return result;
}
