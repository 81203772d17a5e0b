#pragma once

#include "screens/web/WebView.h"

#include <QCoreApplication> // QT_TRANSLATE_NOOP
#include <QCoroTask>
#include <QWidget>

#include <memory>

class AppBar;
class QStackedLayout;

// One web page of the maker's web applications, inside the window, with a loading layer over it
// while it navigates and the mouse wheel forwarded to the page as a scrolling script.
class WebPageScreen final : public QWidget {
    Q_OBJECT
  public:
    WebPageScreen(QString url, QString title, QWidget* parent = nullptr);
    ~WebPageScreen() override;

    bool isReady() const { return m_ready; }
    bool isLoadingShown() const { return m_loading; }
    // Whether the page could not be loaded (the French message and "Réessayer" show).
    bool isFailureShown() const { return m_failed; }
    static constexpr const char* kUnreachable =
        QT_TRANSLATE_NOOP("WebPageScreen", "Page inaccessible. Vérifiez la connexion Internet.");
    WebView* webView() const { return m_view.get(); }
    // The script a vertical wheel movement of `dy` logical pixels runs in the page.
    static QString scrollScript(double dy);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<> start();
    QCoro::Task<> retry();
    void refresh();
    void goBack();

    QString m_url;
    // The address last asked for or reached: "Réessayer" loads it again.
    QString m_currentUrl;
    std::unique_ptr<WebView> m_view;
    bool m_ready = false;
    bool m_loading = true;
    bool m_started = false;
    bool m_failed = false;
    QStackedLayout* m_body;
    QWidget* m_progress;
    QWidget* m_page;
    QWidget* m_loadingLayer;
    QWidget* m_failure;
    QWidget* m_retry;
};
