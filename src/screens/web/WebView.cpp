#include "screens/web/WebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>

#include <stdexcept>

namespace {
// Stands in for the engine when its module cannot be loaded: the page then shows the error.
class MissingWebView final : public WebView {
  public:
    explicit MissingWebView(QString reason) : m_reason(std::move(reason)), m_widget(new QLabel) {}
    ~MissingWebView() override {
        if (m_widget && !m_widget->parent())
            delete m_widget;
    }
    QCoro::Task<> initialize() override {
        throw std::runtime_error(m_reason.toStdString());
        co_return;
    }
    QCoro::Task<> loadUrl(QString) override { co_return; }
    void runScript(const QString&) override {}
    QWidget* widget() override { return m_widget; }

  private:
    QString m_reason;
    QWidget* m_widget;
};

using CreateFunction = WebView* (*)();

// The engine lives in its own module, loaded when the first web page opens, so that starting
// the application never pays for it.
std::unique_ptr<WebView> createEngineView() {
    static CreateFunction create = nullptr;
    static QString failure;
    if (!create && failure.isEmpty()) {
        for (const QString& path : webEngineModulePaths(QCoreApplication::applicationDirPath())) {
            QLibrary module(path);
            create = reinterpret_cast<CreateFunction>(module.resolve("boutiquierCreateWebView"));
            if (create)
                break;
            failure = QCoreApplication::translate("WebView", "moteur web indisponible (%1)")
                          .arg(module.errorString());
        }
        if (create)
            failure.clear();
    }
    if (!create)
        return std::make_unique<MissingWebView>(failure);
    return std::unique_ptr<WebView>(create());
}
} // namespace

QStringList webEngineModulePaths(const QString& programDirectory) {
    const QDir program(programDirectory);
    // Beside the program in a build folder; under lib/boutiquier once installed (/usr/bin and
    // /usr/lib/boutiquier), wherever the installed tree is.
    return {QDir::cleanPath(program.filePath(QStringLiteral("boutiquier_webengine"))),
            QDir::cleanPath(program.filePath(QStringLiteral("../lib/boutiquier/boutiquier_webengine")))};
}

WebViewFactory& webViewFactory() {
    static WebViewFactory factory = createEngineView;
    return factory;
}
