#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// What the web page needs of an embedded web view, and nothing more.
class WebView : public QObject {
    Q_OBJECT
  public:
    enum class LoadingState { None, Loading, NavigationCompleted };
    Q_ENUM(LoadingState)

    ~WebView() override = default;

    // Completes when the view can be used; throws when it cannot be made ready.
    virtual QCoro::Task<> initialize() = 0;
    // Completes when the view has taken the address.
    virtual QCoro::Task<> loadUrl(QString url) = 0;
    // Runs a script in the current page; its result is not looked at.
    virtual void runScript(const QString& script) = 0;
    // The element that shows the page (owned by the view until it is put in a layout).
    virtual QWidget* widget() = 0;

  signals:
    void urlChanged(const QString& url);
    void loadingStateChanged(WebView::LoadingState state);
    // A page could not be loaded (no network, a name not found, a refused connection); the reason
    // is for the log.
    void loadFailed(const QString& reason);
};

using WebViewFactory = std::function<std::unique_ptr<WebView>()>;

// Where the web engine module is looked for, in turn (without the platform's file suffix).
QStringList webEngineModulePaths(const QString& programDirectory);

// The factory web pages use: the Qt WebEngine view, loaded on first use. Tests install a fake.
WebViewFactory& webViewFactory();
