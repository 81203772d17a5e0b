// The Qt WebEngine view, built as a module of its own and loaded on first use.
#include "core/LogLine.h"
#include "screens/web/WebView.h"

#include <QGuiApplication>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
void prepareEngine() {
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
#ifdef Q_OS_UNIX
    // The engine's sandbox cannot run as root and would end the whole process.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        logLine(QStringLiteral("⚠️ Exécution en root : bac à sable du moteur web désactivé"));
    }
#endif
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !flags.contains("--disable-gpu"))
        flags += " --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

class WebEngineView final : public WebView {
  public:
    WebEngineView() {
        prepareEngine();
        m_view = new QWebEngineView;
        m_view->setObjectName(QStringLiteral("webEngineView"));
        connect(m_view, &QWebEngineView::urlChanged, this,
                [this](const QUrl& url) { emit urlChanged(url.toString()); });
        connect(m_view, &QWebEngineView::loadStarted, this,
                [this] { emit loadingStateChanged(LoadingState::Loading); });
        connect(m_view, &QWebEngineView::loadFinished, this,
                [this](bool) { emit loadingStateChanged(LoadingState::NavigationCompleted); });
        // The engine's own error page is in English: the screen shows its French one instead.
        m_view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        connect(
            m_view->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
                // A load replaced by another one (ERR_ABORTED) has not failed; an HTTP status is the
                // site's own page.
                constexpr int kAborted = -3;
                if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                    info.errorCode() != kAborted &&
                    info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain)
                    emit loadFailed(QStringLiteral("%1 (%2)").arg(info.errorString()).arg(info.errorCode()));
            });
    }
    ~WebEngineView() override {
        m_view->disconnect(this);
        if (!m_view->parent())
            delete m_view;
        else
            m_view->deleteLater();
    }

    QCoro::Task<> initialize() override { co_return; }
    QCoro::Task<> loadUrl(QString url) override {
        m_view->setUrl(QUrl(url));
        co_return;
    }
    void runScript(const QString& script) override { m_view->page()->runJavaScript(script); }
    QWidget* widget() override { return m_view; }

  private:
    QWebEngineView* m_view;
};
} // namespace

extern "C" Q_DECL_EXPORT WebView* boutiquierCreateWebView() {
    return new WebEngineView;
}
