#include "screens/home/HomeScreen.h"

#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "core/Settings.h"
#include "screens/common/ShopFileActions.h"
#include "screens/company/CompanyScreen.h"
#include "screens/home/ShopDialog.h"
#include "screens/server/TillsAndRightsScreen.h"
#include "screens/web/WebPageScreen.h"
#include "store/ServerShops.h"
#include "store/ShopMoves.h"
#include "store/ShopOperations.h"
#include "ui/BottomSheet.h"
#include "ui/Card.h"
#include "ui/FlowLayout.h"
#include "ui/PageStack.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

// A link travels as a Boutique whose id is its address, which lets makeCard draw it as it draws a
// shop; openLink reads the address back from the id.
std::vector<Boutique> HomeScreen::webLinks() {
    return {Boutique{QString::fromLatin1(Settings::kOnlineStoreUrl), QStringLiteral("Dorvel Online"),
                     tr("Site WEB")},
            Boutique{QString::fromLatin1(Settings::kInvoicingUrl), QStringLiteral("Kalvane Pro"),
                     tr("Site WEB")}};
}

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // Page 0 is the spinner and page 1 the chooser, by the order in which they are added; load()
    // relies on these numbers.
    m_stack = new QStackedLayout(this);

    auto* loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new Spinner(loading), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);

    // The whole chooser scrolls: every shop stays in reach however many there are and however low
    // the window is.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // No sideways scrolling is needed, since eventFilter keeps the column narrower than the
    // viewport.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area itself is left out of the Tab order, which goes through the cards and
    // buttons.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget(m_scroll);
    page->setObjectName(QStringLiteral("homePage"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(page);
    pageLayout->addWidget(m_column, 0, Qt::AlignHCenter);
    m_scroll->setWidget(page);
    // The viewport is watched rather than this widget, because its width is what remains once a
    // vertical scroll bar has taken its place.
    m_scroll->viewport()->installEventFilter(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(30);
    auto* title = new QLabel(tr("Choisir une boutique"), m_column);
    title->setObjectName(QStringLiteral("homeTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(30);

    m_shopArea = new QWidget(m_column);
    m_shopArea->setObjectName(QStringLiteral("shopArea"));
    m_shopFlow = new FlowLayout(m_shopArea, 20);
    m_emptyText = new QLabel(tr("Aucune boutique enregistrée"), m_column);
    m_emptyText->setObjectName(QStringLiteral("noShopText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_shopArea);
    column->addWidget(m_emptyText);
    column->addSpacing(20);

    auto* add =
        new QPushButton(Theme::icon(Theme::Icon::add, Qt::white), tr("Ajouter une boutique"), m_column);
    add->setObjectName(QStringLiteral("addShopButton"));
    add->setAccessibleName(tr("Ajouter une boutique"));
    add->setCursor(Qt::PointingHandCursor);
    add->setFixedHeight(48);
    // Kept for rebuildShopCards, which links the button into the Tab order and gives it the focus
    // when there is no shop.
    m_addButton = add;
    // Every shop at once, beside adding one.
    auto* company =
        new QPushButton(Theme::icon(Theme::Icon::company, Theme::blue), CompanyScreen::title(), m_column);
    company->setObjectName(QStringLiteral("companyButton"));
    company->setAccessibleName(CompanyScreen::title());
    company->setToolTip(tr("Le stock de chaque article dans toutes les boutiques (Alt+T)"));
    company->setCursor(Qt::PointingHandCursor);
    company->setFixedHeight(48);
    m_companyButton = company;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(company);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addSpacing(40);
    auto* divider = new QFrame(m_column);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);
    column->addSpacing(5);
    auto* linksTitle = new QLabel(tr("Autres Sites Web"), m_column);
    linksTitle->setObjectName(QStringLiteral("linksTitle"));
    linksTitle->setAlignment(Qt::AlignCenter);
    column->addWidget(linksTitle);
    column->addSpacing(15);
    auto* links = new QWidget(m_column);
    links->setObjectName(QStringLiteral("linkArea"));
    auto* linkFlow = new FlowLayout(links, 20);
    // The link cards are made once and kept, unlike the shop cards; rebuildShopCards puts them
    // back at the end of the Tab order each time.
    for (const Boutique& link : webLinks()) {
        Card* card = makeCard(link, links);
        linkFlow->addWidget(card);
        m_linkCards.push_back(card);
    }
    column->addWidget(links);
    column->addSpacing(40);
    column->addStretch(1);
    m_stack->addWidget(m_scroll);

    connect(add, &QPushButton::clicked, this, &HomeScreen::openAddDialog);
    connect(company, &QPushButton::clicked, this, &HomeScreen::openCompany);
    auto* companyKeys = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_T), this);
    // The shortcut goes through the button's click, which does nothing while the button is
    // disabled, so Alt+T follows the same condition as the mouse.
    connect(companyKeys, &QShortcut::activated, company, &QPushButton::click);
    m_stack->setCurrentIndex(0);
    // Comes last because the coroutine starts running at once, up to its first wait, and what it
    // fills must exist by then.
    runDetached(load());
}

QCoro::Task<> HomeScreen::load() {
    QPointer<HomeScreen> self(this);
    std::vector<Boutique> shops;
    try {
        auto reading = loadBoutiques();
        shops = co_await std::move(reading);
    } catch (...) {
        reportFailure(self,
                      tr("❌ Échec du chargement des boutiques : ") + errorText(std::current_exception()));
    }
    if (!self)
        co_return;
    m_shops = std::move(shops);
    m_loading = false;
    m_stack->setCurrentIndex(1);
    // The keyboard starts on the first shop (its focus is drawn), or on adding one.
    rebuildShopCards();
    auto following = followNames();
    co_await std::move(following);
}

QCoro::Task<> HomeScreen::followNames() {
    if (std::none_of(m_shops.begin(), m_shops.end(), [](const Boutique& b) { return b.isOnServer(); }))
        co_return;
    QPointer<HomeScreen> self(this);
    FollowedNames followed;
    try {
        auto following = followServerNames(m_shops);
        followed = co_await std::move(following);
    } catch (...) {
        // The names stay as this till knows them; the servers are asked again next time.
        logLine(QStringLiteral("⚠️ Noms des boutiques du serveur non suivis : ") +
                errorText(std::current_exception()));
        co_return;
    }
    if (!self || (!followed.renamed && followed.removed == m_removedFromServer))
        co_return;
    // Only the names and towns change: a shop added or removed meanwhile stays as it is.
    for (Boutique& shop : m_shops)
        for (const Boutique& named : followed.shops)
            if (named.id == shop.id && named.serveur == shop.serveur) {
                shop.nom = named.nom;
                shop.ville = named.ville;
            }
    m_removedFromServer = followed.removed;
    QString focused;
    if (auto* card = qobject_cast<Card*>(focusWidget()))
        focused = card->property("recordId").toString();
    rebuildShopCards(focused);
}

Card* HomeScreen::makeCard(const Boutique& record, QWidget* parent) {
    const bool link = record.isWebLink();
    // A shop removed from its server keeps its card (its lines waiting to be reviewed stay here).
    const bool removed = !link && m_removedFromServer.contains(record.id);
    const QString subtitle = !removed                 ? record.ville
                             : record.ville.isEmpty() ? tr("supprimée du serveur")
                                                      : tr("%1 — supprimée du serveur").arg(record.ville);
    auto* card = new Card(link ? Theme::Icon::web : Theme::Icon::store, record.nom, subtitle, parent);
    card->setProperty("recordId", record.id);
    card->setProperty("removedFromServer", removed);
    // A card reached by Tab or the arrows scrolls into view.
    card->installEventFilter(this);
    if (link) {
        connect(card, &Card::doubleClicked, this, [this, record] { openLink(record); });
    } else {
        card->setToolTip(tr("Double-clic pour ouvrir"));
        connect(card, &Card::singleClicked, this, [this, record] { openShopMenu(record); });
        connect(card, &Card::doubleClicked, this, [this, record] { runDetached(chooseShop(record)); });
    }
    return card;
}

void HomeScreen::rebuildShopCards(const QString& focusedShopId) {
    while (QLayoutItem* item = m_shopFlow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Tab goes in reading order: the shops, adding one, the web sites.
    setTabOrder(m_addButton, m_companyButton);
    QWidget* previous = m_companyButton;
    for (QWidget* link : m_linkCards) {
        setTabOrder(previous, link);
        previous = link;
    }
    m_shopArea->setVisible(!m_shops.empty());
    m_emptyText->setVisible(m_shops.empty());
    m_companyButton->setEnabled(!m_shops.empty());
    if (m_shops.empty())
        m_addButton->setFocus(Qt::OtherFocusReason);
    addShopCards(++m_cardsGeneration, 0, focusedShopId);
}

void HomeScreen::addShopCards(std::uint64_t generation, std::size_t from, const QString& focusedShopId) {
    if (generation != m_cardsGeneration)
        return; // made again meanwhile
    const std::size_t to = std::min(m_shops.size(), from + kCardsAtOnce);
    QWidget* previous = from > 0 ? m_shopFlow->itemAt(static_cast<int>(from) - 1)->widget() : nullptr;
    for (std::size_t s = from; s < to; ++s) {
        Card* card = makeCard(m_shops[s], m_shopArea);
        m_shopFlow->addWidget(card);
        card->show();
        if (previous)
            setTabOrder(previous, card);
        previous = card;
        // The focus goes to the shop just added or changed, else to the first shop.
        if (s == 0 || m_shops[s].id == focusedShopId)
            card->setFocus(Qt::OtherFocusReason);
    }
    if (previous)
        setTabOrder(previous, m_addButton);
    if (to < m_shops.size())
        QTimer::singleShot(
            0, this, [this, generation, to, focusedShopId] { addShopCards(generation, to, focusedShopId); });
}

// The shop is taken by value because the coroutine outlives the call: a reference to the caller's
// record could dangle after the wait.
QCoro::Task<> HomeScreen::chooseShop(Boutique shop) {
    // The message belongs to the window: it stays over the shop screen that replaces this one.
    QPointer<QWidget> window = this->window();
    try {
        auto selecting = selectBoutique(shop.id);
        // Nothing below uses a member of this screen, which may be replaced as soon as the shop is
        // selected.
        co_await std::move(selecting);
    } catch (...) {
        reportFailure(window,
                      tr("❌ Impossible d'ouvrir la boutique : ") + errorText(std::current_exception()));
        // Leaves before the message of success, which would otherwise follow the failure.
        co_return;
    }
    TransientMessage::show(window, QStringLiteral("✅ ") + shop.nom + tr(" sélectionnée"));
}

void HomeScreen::openCompany() {
    if (m_shops.empty())
        return;
    PageStack* stack = PageStack::of(this);
    if (!stack)
        return;
    auto* company = new CompanyScreen(m_shops);
    // The server's other shops added from the view: listed here, and the view opened again on all.
    connect(
        company, &CompanyScreen::serverShopsJoined, this, [this, stack](const std::vector<Boutique>& joined) {
            for (const Boutique& shop : joined)
                if (std::none_of(m_shops.begin(), m_shops.end(),
                                 [&](const Boutique& b) { return b.id == shop.id; }))
                    m_shops.push_back(shop);
            rebuildShopCards();
            stack->pop();
            openCompany();
            TransientMessage::show(window(), tr("✅ Boutiques du serveur ajoutées : %1").arg(joined.size()));
        });
    stack->push(company);
}

void HomeScreen::openLink(const Boutique& link) {
    if (PageStack* stack = PageStack::of(this))
        stack->push(new WebPageScreen(link.id, link.nom));
    TransientMessage::show(this, QStringLiteral("✅ ") + link.nom + tr(" sélectionnée"));
}

void HomeScreen::openShopMenu(const Boutique& shop) {
    auto* sheet = new BottomSheet(this);
    QPointer<BottomSheet> guard(sheet);
    QPointer<HomeScreen> self(this);
    // The sheet belongs to the window: it goes with the chooser, so that no entry ever acts on a
    // screen that is gone.
    connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
    sheet->setTitle(shop.nom);
    sheet->addEntry(QStringLiteral("editEntry"), Theme::Icon::edit, tr("Modifier"), Theme::blueGrey,
                    [self, guard, shop] {
                        if (guard)
                            guard->dismiss();
                        if (self)
                            self->openEditDialog(shop);
                    });
    sheet->addEntry(QStringLiteral("deleteEntry"), Theme::Icon::deleteBin, tr("Supprimer"), Theme::red,
                    [self, guard, shop] {
                        if (guard)
                            guard->dismiss();
                        if (self)
                            runDetached(self->removeShop(shop));
                    });
    // The owner's page of the shop's server (a till's account is told it is the owner's).
    if (shop.isOnServer())
        sheet->addEntry(QStringLiteral("tillsAndRightsEntry"), Theme::Icon::accounts, tr("Postes et droits"),
                        Theme::blueGrey, [self, guard, server = *shop.serveur] {
                            if (guard)
                                guard->dismiss();
                            if (PageStack* stack = self ? PageStack::of(self) : nullptr)
                                stack->push(new TillsAndRightsScreen(server));
                        });
    // Where the shop lives: its lines move with it (see ShopDialog).
    if (shop.isOnServer())
        sheet->addEntry(QStringLiteral("bringHomeEntry"), Theme::Icon::store, tr("Rapatrier sur ce poste"),
                        Theme::blueGrey, [self, guard, shop] {
                            if (guard)
                                guard->dismiss();
                            if (self)
                                runDetached(self->bringHome(shop));
                        });
    else
        sheet->addEntry(QStringLiteral("moveToServerEntry"), Theme::Icon::web, tr("Déplacer vers un serveur"),
                        Theme::blueGrey, [self, guard, shop] {
                            if (guard)
                                guard->dismiss();
                            if (self)
                                self->openEditDialog(shop, true);
                        });
    sheet->addDivider();
    sheet->addEntry(QStringLiteral("restoreEntry"), Theme::Icon::restore,
                    tr("Restaurer depuis un fichier SQLite"), Theme::blue, [self, guard, shop] {
                        if (guard)
                            guard->dismiss();
                        if (self)
                            runDetached(restoreShopDatabase(self, shop));
                    });
    sheet->open();
}

QCoro::Task<> HomeScreen::removeShop(Boutique shop) {
    QPointer<HomeScreen> self(this);
    // The window is held apart from the screen, so that a failure can still be reported there if
    // the chooser goes away during the wait.
    QPointer<QWidget> window = this->window();
    // Refusing ends the coroutine before anything has been changed.
    if (!Confirmation::current().confirm(
            window, tr("Supprimer la boutique"),
            tr("Supprimer la boutique « %1 » ? Son fichier reste sur ce poste.").arg(shop.nom),
            tr("Supprimer")))
        co_return;
    try {
        auto deleting = deleteBoutique(shop.id);
        co_await std::move(deleting);
    } catch (...) {
        reportFailure(window, tr("❌ Échec de la suppression de la boutique : ") +
                                  errorText(std::current_exception()));
        co_return;
    }
    // The deletion has been carried out by now; what follows merely brings this screen up to date,
    // so it is dropped if the screen is gone.
    if (!self)
        co_return;
    // The card goes after the deletion has succeeded, so a shop that could not be deleted stays in
    // the list.
    std::erase_if(m_shops, [&](const Boutique& b) { return b.id == shop.id; });
    // Without an id the focus goes to the first remaining shop, or to the button for adding one if
    // that was the last.
    rebuildShopCards();
    TransientMessage::show(window, tr("Boutique supprimée : ") + shop.nom);
}

void HomeScreen::openAddDialog() {
    ShopDialog* dialog = ShopDialog::newShop(this);
    connect(dialog, &ShopDialog::shopReady, this, [this, dialog](const Boutique& shop) {
        m_shops.push_back(shop);
        rebuildShopCards(shop.id);
        if (dialog->sameNameElsewhere()) {
            const QString said =
                tr("⚠️ Boutique ajoutée, mais une autre boutique « %1 » existe déjà sur "
                   "ce serveur : ce sont deux boutiques distinctes. Pour tenir celle qui "
                   "existait, supprimez celle-ci de ce poste et ouvrez l’autre par « Voir "
                   "les boutiques du serveur ».");
            TransientMessage::show(this, said.arg(shop.nom), TransientMessage::kFailureMs);
        } else {
            TransientMessage::show(this, tr("✅ Boutique ajoutée : ") + shop.nom);
        }
    });
    // A shop another till made: listed here and opened, as a card opens it.
    connect(dialog, &ShopDialog::shopJoined, this, [this](const Boutique& shop) {
        if (std::none_of(m_shops.begin(), m_shops.end(), [&](const Boutique& b) { return b.id == shop.id; }))
            m_shops.push_back(shop);
        rebuildShopCards(shop.id);
        runDetached(chooseShop(shop));
    });
    dialog->open();
}

QCoro::Task<> HomeScreen::bringHome(Boutique shop) {
    QPointer<HomeScreen> self(this);
    QPointer<QWidget> window = this->window();
    if (!Confirmation::current().confirm(window, tr("Rapatrier sur ce poste"),
                                         tr("Copier toutes les lignes de « %1 » du serveur dans un "
                                            "nouveau fichier de ce poste ? Les lignes du serveur restent.")
                                             .arg(shop.nom),
                                         tr("Rapatrier")))
        co_return;
    // Declared outside the try block because the record that comes back is needed after it.
    Boutique home;
    try {
        auto bringing = bringShopHome(shop);
        home = co_await std::move(bringing);
    } catch (...) {
        reportFailure(window,
                      tr("❌ La boutique n’a pas pu être rapatriée : ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // The record is replaced in place, matched by id, so the shop keeps its rank among the cards.
    // The new card then has the menu and the handlers that suit where the shop now lives.
    for (Boutique& b : m_shops)
        if (b.id == home.id)
            b = home;
    rebuildShopCards(home.id);
    TransientMessage::show(window, tr("✅ Boutique rapatriée sur ce poste : ") + home.nom);
}

void HomeScreen::openEditDialog(const Boutique& shop, bool showServer) {
    ShopDialog* dialog = ShopDialog::editShop(this, shop);
    // Set before the dialog opens, so that it appears with the server part in view.
    if (showServer)
        dialog->showServerPart();
    connect(dialog, &ShopDialog::shopReady, this, [this](const Boutique& changed) {
        // The shop is looked up again by id when the dialog answers, rather than by a position
        // noted earlier, as the list may have changed since.
        for (Boutique& b : m_shops)
            if (b.id == changed.id) {
                b = changed;
                break;
            }
        rebuildShopCards(changed.id);
    });
    dialog->open();
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
    // The column takes nine tenths of the viewport, rounded down: 1001 pixels give 900. The margin
    // left is shared between both sides, as the column is centred.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_column->setFixedWidth(static_cast<int>(m_scroll->viewport()->width() * 0.9));
    // Serves shop and link cards alike, with 20 pixels kept around the card so that it does not
    // touch the edge.
    if (event->type() == QEvent::FocusIn && qobject_cast<Card*>(watched))
        m_scroll->ensureWidgetVisible(static_cast<QWidget*>(watched), 20, 20);
    // The event is observed and not consumed, so the card still draws its focus and the viewport
    // still handles its resize.
    return QWidget::eventFilter(watched, event);
}
