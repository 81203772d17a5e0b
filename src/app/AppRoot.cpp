#include "app/AppRoot.h"

#include "core/Paths.h"
#include "core/RunDetached.h"
#include "screens/home/HomeScreen.h"
#include "screens/stock/ShopScreen.h"
#include "store/HistorySettings.h"
#include "store/PreferencesStore.h"
#include "store/Startup.h"
#include "ui/ButtonKeys.h"
#include "ui/PageStack.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

QSize AppRoot::startSize(const QSize& availableOnScreen) {
    // The frame and the title bar take a little of the screen's room.
    const QSize room = availableOnScreen - QSize(16, 48);
    // The minimum is applied last and wins over the room. A 1366 × 768 screen leaves 1350 × 720,
    // so the window starts at 1280 × 720 unless kMinimumSize asks for more.
    return QSize(1280, 800).boundedTo(room).expandedTo(kMinimumSize);
}

AppRoot::AppRoot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appRoot"));
    setWindowTitle(QStringLiteral("Boutiquier"));
    setMinimumSize(kMinimumSize);
    ButtonKeys::install();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new PageStack(this);
    layout->addWidget(m_pages);
    m_rootPage = new QWidget(m_pages);
    m_rootPage->setObjectName(QStringLiteral("rootPage"));
    auto* rootLayout = new QVBoxLayout(m_rootPage);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_rootPage);

    AppStateNotifier& notifier = AppStateNotifier::instance();
    m_subscription = notifier.snapshot.subscribe([this](const AppStateSnapshotPtr&) { scheduleRoute(); });
    route();

    // Once, when the root is first set up: the record and the selection are loaded again; their
    // effects reach the screens through the app-wide state.
    runShown(this, tr("❌ Lecture de l'entreprise impossible : "), loadEntreprise());
    runShown(this, tr("❌ Lecture de la boutique sélectionnée impossible : "), loadSelectedBoutique());
    QTimer::singleShot(0, this, [this] { runDetached(tellAboutDamagedPreferences()); });
    // The name this till's changes carry in the shops' history, and how long the history keeps.
    runShown(this, tr("❌ Lecture des réglages de l'historique impossible : "), HistorySettings::load());
}

QCoro::Task<> AppRoot::tellAboutDamagedPreferences() {
    // The root may be destroyed while the opening is awaited, so this is tested before `this` is
    // used again.
    QPointer<AppRoot> self(this);
    auto opening = PreferencesStore::open();
    PreferencesStore* store = co_await std::move(opening);
    const std::optional<PreferencesStore::SetAside> aside = store->takeCopySetAsideAtOpening();
    if (!aside || !self)
        co_return;
    // The user would otherwise see their shops vanish, or come back as they were earlier, without a
    // word.
    const QString what = aside->emptied ? tr("Le fichier des préférences était vide")
                                        : tr("Le fichier des préférences était illisible");
    QString text;
    if (aside->takenFromSpare)
        text = tr("%1 : Boutiquier a repris votre liste de boutiques de sa copie de secours du %2. Ce qui "
                  "a été changé depuis (une boutique ajoutée, renommée) est à refaire.")
                   .arg(what, aside->takenFromSpare->toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    else
        text = tr("%1 : Boutiquier a démarré sans votre liste de boutiques.").arg(what);
    text += QStringLiteral("\n\n") + tr("Une copie du fichier a été conservée :\n%1\n\nLes fichiers des "
                                        "boutiques n'ont pas été touchés.")
                                         .arg(Paths::shown(aside->copy));
    // Repairing the copy is advised only when it may still hold the list: an empty file has
    // nothing to repair, and a list taken from the spare is already back.
    if (!aside->takenFromSpare && !aside->emptied)
        text += QLatin1Char(' ') + tr("Pour retrouver la liste, fermez Boutiquier, réparez cette copie (ou "
                                      "demandez de l'aide) et remettez-la à la place de :\n%1")
                                       .arg(Paths::shown(store->filePath()));
    Confirmation::current().tell(
        this, aside->emptied ? tr("Préférences vides") : tr("Préférences illisibles"), text);
}

AppRoot::~AppRoot() {
    AppStateNotifier::instance().snapshot.unsubscribe(m_subscription);
}

void AppRoot::scheduleRoute() {
    if (m_routeScheduled)
        return;
    // Several changes in one turn of the event loop give a single route, which reads the state as
    // it is by then.
    m_routeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before routing, so a change made while the new screen is being built books
        // another route.
        m_routeScheduled = false;
        route();
    });
}

void AppRoot::route() {
    const RootScreen kind = routeFor(*AppStateNotifier::instance().snapshot.value());
    if (m_kind == kind)
        return; // same kind: the shown screen keeps its state
    m_kind = kind;
    if (m_screen) {
        // The old screen leaves the layout and is hidden at once, so it never shares the page with
        // the new one. Its deletion waits for the event loop, as one of its own handlers may still
        // be running.
        m_rootPage->layout()->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    if (kind == RootScreen::Home)
        m_screen = new HomeScreen(m_rootPage);
    else
        m_screen = new ShopScreen(m_rootPage);
    m_rootPage->layout()->addWidget(m_screen);
    m_screen->show();
}
