#include "screens/web/WebPageScreen.h"

#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "model/AmountFormat.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/Spinner.h"
#include "ui/TransientMessage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

WebPageScreen::WebPageScreen(QString url, QString title, QWidget* parent)
    : QWidget(parent), m_url(std::move(url)), m_currentUrl(m_url), m_view(webViewFactory()()) {
    setObjectName(QStringLiteral("webPageScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(title, true, this);
    connect(bar, &AppBar::backRequested, this, &WebPageScreen::goBack);
    // Escape leaves the page too (Alt+Left is the back arrow's); the page's own view is watched
    // below, as the engine keeps the keys it gets.
    auto* escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &WebPageScreen::goBack);
    layout->addWidget(bar);

    auto* body = new QWidget(this);
    m_body = new QStackedLayout(body);
    m_progress = new QWidget(body);
    auto* progressLayout = new QVBoxLayout(m_progress);
    auto* spinner = new Spinner(m_progress);
    spinner->setObjectName(QStringLiteral("progressSpinner"));
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_progress);

    // The page, and over it the loading layer that takes every pointer event while shown.
    m_page = new QWidget(body);
    m_page->setObjectName(QStringLiteral("webPage"));
    auto* pageStack = new QStackedLayout(m_page);
    pageStack->setStackingMode(QStackedLayout::StackAll);
    m_loadingLayer = new QWidget(m_page);
    m_loadingLayer->setObjectName(QStringLiteral("loadingLayer"));
    m_loadingLayer->setAttribute(Qt::WA_StyledBackground);
    auto* loadingColumn = new QVBoxLayout(m_loadingLayer);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new Spinner(m_loadingLayer), 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(12);
    auto* loadingText = new QLabel(tr("Chargement en cours..."), m_loadingLayer);
    loadingText->setObjectName(QStringLiteral("loadingText"));
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    QWidget* view = m_view->widget();
    view->setParent(m_page);
    view->installEventFilter(this);
    for (QObject* child : view->findChildren<QWidget*>())
        child->installEventFilter(this);
    pageStack->addWidget(m_loadingLayer);
    pageStack->addWidget(view);
    m_loadingLayer->raise();
    m_body->addWidget(m_page);

    // In place of the page when it cannot be loaded: why, in French, and a way to try again.
    m_failure = new QWidget(body);
    m_failure->setObjectName(QStringLiteral("pageFailure"));
    auto* failureColumn = new QVBoxLayout(m_failure);
    failureColumn->addStretch();
    auto* failureText = new QLabel(tr(kUnreachable), m_failure);
    failureText->setObjectName(QStringLiteral("pageFailureText"));
    failureText->setWordWrap(true);
    failureText->setAlignment(Qt::AlignCenter);
    failureColumn->addWidget(failureText);
    failureColumn->addSpacing(16);
    auto* retryButton = new QPushButton(tr("Réessayer"), m_failure);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    retryButton->setProperty("raised", true);
    retryButton->setCursor(Qt::PointingHandCursor);
    m_retry = retryButton;
    connect(retryButton, &QPushButton::clicked, this, [this] { runDetached(retry()); });
    failureColumn->addWidget(retryButton, 0, Qt::AlignHCenter);
    // A message of the window (a backup done) goes above the error, never over it.
    TransientMessage::keepClear(failureText);
    TransientMessage::keepClear(retryButton);
    failureColumn->addStretch();
    m_body->addWidget(m_failure);
    layout->addWidget(body, 1);
    refresh();
}

WebPageScreen::~WebPageScreen() {
    // No event of the view reaches a closed page.
    if (m_view)
        m_view->disconnect(this);
}

void WebPageScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        runDetached(start());
    }
}

QCoro::Task<> WebPageScreen::start() {
    QPointer<WebPageScreen> self(this);
    try {
        auto starting = m_view->initialize();
        co_await std::move(starting);
        if (!self)
            co_return;
        connect(m_view.get(), &WebView::urlChanged, this, [this](const QString& url) {
            if (!url.isEmpty())
                m_currentUrl = url;
            m_loading = true;
            refresh();
        });
        connect(m_view.get(), &WebView::loadFailed, this, [this](const QString& reason) {
            logLine(QStringLiteral("Page inaccessible : ") + m_currentUrl + QStringLiteral(" : ") + reason);
            m_failed = true;
            m_loading = false;
            refresh();
            m_retry->setFocus(Qt::OtherFocusReason);
        });
        connect(m_view.get(), &WebView::loadingStateChanged, this, [this](WebView::LoadingState state) {
            if (state == WebView::LoadingState::NavigationCompleted) {
                m_loading = false;
                refresh();
            }
        });
        const QString url = m_url;
        auto loading = m_view->loadUrl(url);
        co_await std::move(loading);
        if (!self)
            co_return;
        m_ready = true;
        refresh();
    } catch (...) {
        const QString error = errorText(std::current_exception());
        logLine(QStringLiteral("Erreur WebView: ") + error);
        if (self)
            TransientMessage::show(this, tr("Erreur de chargement : ") + error);
    }
}

QCoro::Task<> WebPageScreen::retry() {
    QPointer<WebPageScreen> self(this);
    m_failed = false;
    m_loading = true;
    refresh();
    const QString url = m_currentUrl;
    try {
        auto loading = m_view->loadUrl(url);
        co_await std::move(loading);
    } catch (...) {
        if (self)
            TransientMessage::show(this, tr("Erreur de chargement : ") + errorText(std::current_exception()));
    }
}

void WebPageScreen::goBack() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop();
}

void WebPageScreen::refresh() {
    if (m_failed) {
        m_body->setCurrentWidget(m_failure);
        return;
    }
    m_body->setCurrentWidget(m_ready ? m_page : m_progress);
    m_loadingLayer->setVisible(m_ready && m_loading);
    if (m_loadingLayer->isVisible())
        m_loadingLayer->raise();
}

QString WebPageScreen::scrollScript(double dy) {
    return QStringLiteral("window.scrollBy(0, ") + formatDecimal(-dy) + QStringLiteral(");");
}

bool WebPageScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded && m_view && watched == m_view->widget()) {
        // The engine adds its own input widget later: watch it too.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    if (event->type() == QEvent::KeyPress && watched != this) {
        // The engine keeps Escape and Alt+Left for its pages: here they leave the page.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape ||
            (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier)) {
            QMetaObject::invokeMethod(this, &WebPageScreen::goBack, Qt::QueuedConnection);
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && m_ready && !m_loading) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Qt reports a downward movement with a negative delta; the script scrolls by its opposite,
        // so the page follows the wheel. Logical pixels: the pixel delta when the device gives one,
        // else 100 pixels per notch of 120 units.
        const double dy =
            !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() * 100.0 / 120.0;
        if (dy != 0.0) {
            m_view->runScript(scrollScript(dy));
            return true; // the script does the scrolling, once
        }
    }
    return QWidget::eventFilter(watched, event);
}
