#include "screens/stock/ShopScreen.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/RunDetached.h"
#include "db/AutomaticBackup.h"
#include "db/DatabaseWorker.h"
#include "db/ServerRights.h"
#include "db/ShopFileBackup.h"
#include "db/ShopFileFormat.h"
#include "db/StockDatabase.h"
#include "model/LocalDateTime.h"
#include "screens/common/ShopFileActions.h"
#include "screens/common/TransferDialog.h"
#include "screens/server/TillsAndRightsScreen.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/CriticalStockScreen.h"
#include "screens/stock/HistoryScreen.h"
#include "screens/stock/ImportScreen.h"
#include "screens/stock/ListExport.h"
#include "screens/stock/ReviewScreen.h"
#include "store/ImportRecord.h"
#include "store/ShopOperations.h"
#include "store/ShopSync.h"
#include "store/StockLines.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGestureEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSwipeGesture>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {
// The cases follow the order in which the constructor adds the tabs, and any index above 2 counts
// as sales. "Articles" passes -1 because its rows belong to no single type of line. importFile
// takes the type of the lines it brings in from here too, so list and import agree.
ArticleListParams tabParams(int index) {
    ArticleListParams params;
    switch (index) {
    case 0:
        params = {false, QCoreApplication::translate("ShopScreen", "Ajouter un article"),
                  true,  false,
                  -1,    QStringList{QStringLiteral("libelle")}};
        break;
    case 1:
        params = {true,      QCoreApplication::translate("ShopScreen", "Ajouter un article"),
                  false,     false,
                  EntryLine, std::nullopt};
        break;
    case 2:
        params = {true,         QCoreApplication::translate("ShopScreen", "Ajouter un achat"),
                  false,        false,
                  PurchaseLine, std::nullopt};
        break;
    default:
        params = {true,     QCoreApplication::translate("ShopScreen", "Ajouter une vente"),
                  false,    false,
                  SaleLine, std::nullopt};
        break;
    }
    return params;
}
} // namespace

ShopScreen::ShopScreen(QWidget* parent)
    : QWidget(parent), m_lines(std::make_shared<StockLines>(
                           AppState::instance().selectedBoutiqueId.value().value_or(QString()))) {
    setObjectName(QStringLiteral("shopScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new AppBar(QString(), false, this);
    auto* accounts = m_bar->addTextButton(QStringLiteral("accountsButton"), tr("Comptes"));
    auto* urgent = m_bar->addTextButton(QStringLiteral("urgentStockButton"), tr("Urgent Stock"));
    auto* backup = m_bar->addTextButton(QStringLiteral("backupButton"), tr("Sauvegarder"));
    auto* exporting = m_bar->addTextButton(QStringLiteral("exportButton"), tr("Exporter"));
    m_importButton = m_bar->addTextButton(QStringLiteral("importButton"), tr("Importer"));
    m_importButton->setToolTip(
        tr("Ajouter à la liste affichée les lignes d'un fichier CSV (tableur ou export) (Alt+I)"));
    m_transferButton = m_bar->addTextButton(QStringLiteral("transferButton"), tr("Transférer"));
    auto* history = m_bar->addTextButton(QStringLiteral("historyButton"), tr("Historique"));
    // The owner's page of the server, for an account with the owner's rights (see showSyncState).
    m_tillsButton = m_bar->addTextButton(QStringLiteral("tillsAndRightsButton"), tr("Postes et droits"));
    m_tillsButton->setToolTip(tr("Les comptes des postes de caisse et les boutiques données à chacun"));
    m_tillsButton->hide();
    history->setToolTip(tr("Qui a modifié ou supprimé quelle ligne, et quand ; rétablir une ligne supprimée "
                           "(Alt+H ; Ctrl+H : l'historique de la ligne choisie)"));
    m_transferButton->setToolTip(
        tr("Faire passer du stock de l'article choisi dans « Articles » à une autre boutique (Alt+T)"));
    accounts->setToolTip(tr("Revenir au choix des boutiques (Alt+Début)"));
    urgent->setToolTip(tr("Voir les articles au minimum ou en dessous, et combien en commander (Alt+U)"));
    backup->setToolTip(tr("Enregistrer une copie de la boutique dans vos téléchargements (Alt+S)"));
    exporting->setToolTip(tr("Exporter la liste affichée : tableur, PDF (Alt+E) ou impression (Ctrl+P)"));
    // The bar's buttons from anywhere on the screen. (Alt: Ctrl+U and Ctrl+E edit a field's line.)
    for (const auto& [button, keys] : {std::pair{accounts, QKeySequence(Qt::ALT | Qt::Key_Home)},
                                       std::pair{urgent, QKeySequence(Qt::ALT | Qt::Key_U)},
                                       std::pair{backup, QKeySequence(Qt::ALT | Qt::Key_S)},
                                       std::pair{m_importButton, QKeySequence(Qt::ALT | Qt::Key_I)},
                                       std::pair{m_transferButton, QKeySequence(Qt::ALT | Qt::Key_T)},
                                       std::pair{history, QKeySequence(Qt::ALT | Qt::Key_H)}}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    ListExport::attachMenu(
        exporting, [this] { return m_list; }, [this] { return m_tabs->tabText(m_tabs->currentIndex()); });
    layout->addWidget(m_bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("shopTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->setDocumentMode(true);
    m_tabs->setAccessibleName(tr("Onglets"));
    for (const char* label :
         {QT_TR_NOOP("Articles"), QT_TR_NOOP("Inventaires"), QT_TR_NOOP("Achats"), QT_TR_NOOP("Ventes")})
        m_tabs->addTab(tr(label));
    // Beside the tabs, the writes the server refused, once there are some.
    auto* tabsRow = new QHBoxLayout;
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->addWidget(m_tabs, 1);
    m_review = new QPushButton(this);
    m_review->setObjectName(QStringLiteral("reviewButton"));
    m_review->setToolTip(
        tr("Les opérations faites hors ligne que le serveur a refusées : les garder ou les abandonner"));
    m_review->hide();
    tabsRow->addWidget(m_review);
    layout->addLayout(tabsRow);
    buildSyncBanner();
    layout->addWidget(m_offlineBanner);
    layout->addWidget(m_rightsNote);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 8, 0, 0);
    layout->addLayout(m_body, 1);

    connect(accounts, &QPushButton::clicked, this, [this] {
        runShown(this, tr("❌ Retour aux boutiques impossible : "), selectBoutique(QStringLiteral("0")));
    });
    connect(urgent, &QPushButton::clicked, this, [this] {
        if (PageStack* stack = PageStack::of(this))
            stack->push(new CriticalStockScreen(m_lines));
    });
    connect(backup, &QPushButton::clicked, this, &ShopScreen::backUp);
    connect(m_importButton, &QPushButton::clicked, this, [this] { runDetached(importFile()); });
    connect(m_transferButton, &QPushButton::clicked, this, &ShopScreen::startTransfer);
    connect(history, &QPushButton::clicked, this, [this] { showHistory(false); });
    connect(m_tillsButton, &QPushButton::clicked, this, [this] {
        const std::shared_ptr<ShopSync> sync = m_lines->store()->sync();
        if (PageStack* stack = PageStack::of(this); stack && sync)
            stack->push(new TillsAndRightsScreen(sync->server()));
    });
    auto* lineHistory = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(lineHistory, &QShortcut::activated, this, [this] { showHistory(true); });
    connect(m_tabs, &QTabBar::currentChanged, this, &ShopScreen::showTab);
    // Tabs from the keyboard, and by swiping the page sideways.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % 4); });
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previous, &QShortcut::activated, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 3) % 4); });
    for (int index = 0; index < 4; ++index) {
        auto* tab = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_1 + index)), this);
        connect(tab, &QShortcut::activated, this, [this, index] { m_tabs->setCurrentIndex(index); });
    }
    // Ctrl+F: the label search; Ctrl+N: a new line in the form (the search where there is none).
    auto* search = new QShortcut(QKeySequence::Find, this);
    connect(search, &QShortcut::activated, this, [this] {
        if (auto* field = m_list ? m_list->findChild<QWidget*>(QStringLiteral("labelSearch")) : nullptr)
            field->setFocus(Qt::ShortcutFocusReason);
    });
    auto* newLine = new QShortcut(QKeySequence::New, this);
    connect(newLine, &QShortcut::activated, this, [this] {
        if (m_list)
            m_list->focusFirstField();
    });
    grabGesture(Qt::SwipeGesture);

    m_entrepriseSubscription =
        AppState::instance().entreprise.subscribe([this](const auto&) { refreshTitle(); });
    refreshTitle();
    // A shop whose file has gone (deleted, moved, a disk restored without it) or was emptied (a
    // power cut, a full disk, a copying tool) is not opened as an empty shop behind the user's
    // back: they choose between its newest daily copy, if it has one, and an empty start.
    if (!m_lines->isOnServer()) {
        try {
            const QString path = StockDatabase::shopFilePath(m_lines->shopId());
            const bool emptied = ShopFileFormat::isEmptied(path);
            if (emptied || !QFileInfo::exists(path)) {
                QTimer::singleShot(0, this, [this, emptied, copy = newestAutomaticBackup(m_lines->shopId())] {
                    runDetached(openLostFile(emptied, copy));
                });
                return;
            }
        } catch (const std::exception&) {
            // An id that names no file: the list says why.
        }
    }
    openLists();
}

void ShopScreen::buildSyncBanner() {
    m_offlineBanner = new QWidget(this);
    m_offlineBanner->setObjectName(QStringLiteral("offlineBanner"));
    m_offlineBanner->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_offlineBanner);
    row->setContentsMargins(12, 6, 12, 6);
    auto* icon = new QLabel(m_offlineBanner);
    icon->setPixmap(Theme::icon(Theme::Icon::cloudOff, Theme::grey, 20).pixmap(20, 20));
    row->addWidget(icon);
    m_offlineText = new QLabel(m_offlineBanner);
    m_offlineText->setObjectName(QStringLiteral("offlineText"));
    row->addWidget(m_offlineText, 1);
    m_retry = new QPushButton(tr("Réessayer"), m_offlineBanner);
    m_retry->setObjectName(QStringLiteral("retryServerButton"));
    m_retry->setToolTip(tr("Joindre le serveur maintenant et lui envoyer les opérations en attente"));
    row->addWidget(m_retry);
    m_offlineBanner->hide();
    m_rightsNote = new QLabel(ServerRights::ownerRightsText(), this);
    m_rightsNote->setObjectName(QStringLiteral("ownerRightsNote"));
    m_rightsNote->setWordWrap(true);
    m_rightsNote->hide();
    const std::shared_ptr<ShopSync> sync = m_lines->store()->sync();
    if (!sync)
        return;
    connect(m_retry, &QPushButton::clicked, this, [sync] { sync->retryNow(); });
    connect(m_review, &QPushButton::clicked, this, [this] {
        if (PageStack* stack = PageStack::of(this))
            stack->push(new ReviewScreen(m_lines->store()->sync()));
    });
    m_syncSubscription = sync->state().subscribe([this](const SyncState& state) { showSyncState(state); });
    showSyncState(sync->state().value());
}

// French uses the singular for 0 as well as for 1: "0 opération", "1 opération", "2 opérations".
QString ShopScreen::offlineText(std::int64_t waiting) {
    return waiting <= 1 ? tr("Hors ligne — %1 opération en attente").arg(waiting)
                        : tr("Hors ligne — %1 opérations en attente").arg(waiting);
}

void ShopScreen::showSyncState(const SyncState& state) {
    // Said when the server cannot be reached, and while the copy is first read from it; the
    // writes on their way show by their marks in the lists.
    const bool firstCopy = state.phase == SyncState::Phase::FirstCopy;
    m_offlineBanner->setVisible(state.away() || firstCopy);
    m_retry->setVisible(state.away());
    if (firstCopy)
        m_offlineText->setText(tr("Lecture de la boutique depuis le serveur… les ventes sont déjà "
                                  "enregistrées sur ce poste"));
    else
        m_offlineText->setText(state.copyComplete ? offlineText(state.waiting)
                                                  : offlineText(state.waiting) + tr(" — copie incomplète"));
    QString details = tr("Les listes montrent la copie de la boutique gardée sur ce poste ; les opérations "
                         "en attente partent dès que le serveur répond.");
    if (!state.copyComplete)
        details +=
            QLatin1Char('\n') + tr("La copie n’a pas encore été lue du serveur : les listes ne montrent "
                                   "que les opérations faites sur ce poste depuis. Elle le sera dès "
                                   "qu’il répond.");
    if (!state.reason.isEmpty())
        details += QLatin1Char('\n') + state.reason;
    m_offlineBanner->setToolTip(details);
    m_review->setVisible(state.toReview > 0);
    m_review->setText(tr("À vérifier (%1)").arg(state.toReview));
    // The server's words begin in lower case (they also follow "connexion impossible : ").
    const auto sentence = [](QString text) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    };
    if (!state.refusal.isEmpty())
        m_rightsNote->setText(
            QStringLiteral("⚠️ ") + sentence(state.refusal) +
            (state.waiting == 1 ? tr(" — votre écriture en attente est gardée sur ce poste")
             : state.waiting > 1
                 ? tr(" — vos %1 écritures en attente sont gardées sur ce poste").arg(state.waiting)
                 : QString()));
    else if (!state.removal.isEmpty())
        m_rightsNote->setText(QStringLiteral("⚠️ ") + state.removal);
    else if (!state.copyFault.isEmpty())
        m_rightsNote->setText(
            tr("⚠️ La copie de ce poste n’a pas pu prendre les changements du serveur : %1")
                .arg(state.copyFault));
    else
        m_rightsNote->setText(ServerRights::ownerRightsText());
    m_rightsNote->setVisible((state.ownerRights && !state.ownersAccount) || !state.refusal.isEmpty() ||
                             !state.removal.isEmpty() || !state.copyFault.isEmpty());
    m_tillsButton->setVisible(state.ownerRights);
}

void ShopScreen::openLists() {
    // Takes the label and clears it in one step, so that it is searched once and not again the
    // next time a shop opens.
    const std::optional<QString> label = std::exchange(AppState::instance().labelToShow, std::nullopt);
    // Called directly because the current tab does not change here, so the tab bar sends no
    // signal. It must come before the search, which needs the list it creates.
    showTab(m_tabs->currentIndex());
    if (label)
        m_list->searchLabel(*label);
    // Once a day, a copy of the shop's file, behind the first list's read (a server shop is the
    // server's to keep).
    if (!m_lines->isOnServer())
        runDetached(backUpAutomatically(this, m_lines->shopId()));
}

// Asks what to do about a missing or empty shop file, then acts on it: restore the newest
// automatic copy, start empty, or go back to the shops if the question is dismissed. The lists
// open only at the end, once the file is in the chosen state; a failure on the way leads back to
// the shops instead.
QCoro::Task<> ShopScreen::openLostFile(bool emptied, std::optional<QString> copy) {
    QPointer<ShopScreen> self(this);
    const QString shopId = m_lines->shopId();
    const QString path = StockDatabase::shopFilePath(shopId);
    const auto shop = currentBoutique();
    // The id stands in for the name when the current shop cannot be found.
    const QString name = shop ? shop->nom : shopId;
    QString text =
        emptied ? tr("Le fichier de la boutique « %1 » est vide (0 octet) : %2\n\nSon contenu a été "
                     "perdu (coupure de courant, disque plein, outil de copie).")
                      .arg(name, Paths::shown(path))
                : tr("Le fichier de la boutique « %1 » est introuvable : %2").arg(name, Paths::shown(path));
    QStringList choices;
    QString day;
    if (copy) {
        day = LocalDateTime::dayText(QFileInfo(*copy).lastModified().date());
        text +=
            QStringLiteral("\n\n") + tr("Sa copie automatique la plus récente date du %1 : la restaurer, ou "
                                        "commencer la boutique vide ?")
                                         .arg(day);
        choices << tr("Restaurer la copie du %1").arg(day);
    } else {
        text +=
            QStringLiteral("\n\n") +
            tr("Elle n’a aucune copie automatique. Si elle avait des lignes, remettez son fichier en place "
               "ou restaurez une sauvegarde (« Restaurer » dans la liste des boutiques) ; sinon, "
               "commencez-la vide.");
    }
    // Added last, so its position depends on the copy: it is choice 1 when a restore is offered
    // and choice 0 when it is the only one.
    choices << tr("Commencer vide");
    const std::optional<int> choice = Confirmation::current().choose(
        window(), emptied ? tr("Fichier vide") : tr("Fichier introuvable"), text, choices);
    if (!self)
        co_return;
    if (!choice) {
        runShown(this, tr("❌ Retour aux boutiques impossible : "), selectBoutique(QStringLiteral("0")));
        co_return;
    }
    // The copy must be tested along with the number, since choice 0 means "start empty" when there
    // is no copy.
    const bool restore = copy && *choice == 0;
    // A missing file with an empty start needs no work on disk, so it goes straight on to the
    // lists.
    if (restore || emptied) {
        QString error;
        try {
            // The file work runs on the database worker, and the lambda owns its copies of both
            // paths so it does not depend on the screen. It checks again that the file is still
            // empty before removing it: one that has gained content while the question was open is
            // left alone. A failed removal is thrown, and so reaches the user below.
            auto work = DatabaseWorker::instance().run([copy = restore ? *copy : QString(), path] {
                if (!copy.isEmpty())
                    copyShopFile(copy, path);
                // Nothing is lost with a file of 0 bytes: it goes, and the shop starts as a new one.
                else if (ShopFileFormat::isEmptied(path) && !QFile::remove(path))
                    throw std::runtime_error(
                        QCoreApplication::translate("ShopScreen", "impossible de retirer %1")
                            .arg(Paths::shown(path))
                            .toStdString());
            });
            co_await std::move(work);
        } catch (...) {
            // Kept as text, so that one check of the screen below serves both success and failure
            // before anything is shown.
            error = errorText(std::current_exception());
        }
        if (!self)
            co_return;
        if (!error.isEmpty()) {
            reportFailure(window(), (restore ? tr("❌ Erreur lors de la restauration : ") : tr("❌ ")) + error);
            // The lists are not opened after a failure, which would otherwise present the shop as
            // an empty one.
            runShown(this, tr("❌ Retour aux boutiques impossible : "), selectBoutique(QStringLiteral("0")));
            co_return;
        }
    }
    if (restore) {
        logLine(QStringLiteral("✅ Base restaurée depuis ") + Paths::shown(*copy) + QStringLiteral(" vers ") +
                Paths::shown(path));
        TransientMessage::show(window(), tr("✅ Copie du %1 restaurée").arg(day));
    } else {
        logLine((emptied ? QStringLiteral("🆕 Boutique commencée vide, fichier vide (0 octet) : ")
                         : QStringLiteral("🆕 Boutique commencée vide, fichier introuvable : ")) +
                Paths::shown(path));
    }
    openLists();
}

// Both callbacks capture this screen and what they subscribe to can outlive it, so they must be
// removed here. The second exists only if buildSyncBanner found a ShopSync, hence the same test.
ShopScreen::~ShopScreen() {
    AppState::instance().entreprise.unsubscribe(m_entrepriseSubscription);
    if (const std::shared_ptr<ShopSync> sync = m_lines->store()->sync())
        sync->state().unsubscribe(m_syncSubscription);
}

void ShopScreen::refreshTitle() {
    const auto shop = currentBoutique();
    m_bar->setTitle(shop ? shop->nom : QString());
}

void ShopScreen::showTab(int index) {
    // A fresh list each time a tab comes into view: it loads the tab's lines anew, and the read of
    // the tab left is interrupted as its list goes.
    if (m_list) {
        m_body->removeWidget(m_list);
        delete m_list;
    }
    m_list = new ArticleListView(tabParams(index), m_lines, this);
    connect(m_list, &ArticleListView::lineHistoryRequested, this, &ShopScreen::openHistory);
    // A file is brought into a list of lines, never into "Articles" (its rows are sums).
    m_importButton->setEnabled(index > 0);
    // A transfer moves a label's stock: from its row of "Articles".
    m_transferButton->setEnabled(index == 0);
    m_body->addWidget(m_list);
    // Shown now (not at the layout's next pass), so that the focus is in it at once.
    if (isVisible())
        m_list->show();
    m_list->focusFirstField();
}

void ShopScreen::showHistory(bool currentLine) {
    std::optional<std::int64_t> line;
    if (currentLine) {
        // A line of a list of lines; a row of "Articles" is a label's sum, not a line.
        const QModelIndex current = m_list ? m_list->table()->currentIndex() : QModelIndex();
        if (!current.isValid() || m_tabs->currentIndex() == 0)
            return;
        line = m_list->model()->lineAt(current.row()).id;
        if (!line)
            return;
    }
    openHistory(line);
}

void ShopScreen::openHistory(std::optional<std::int64_t> line) {
    const auto shop = currentBoutique();
    if (PageStack* stack = PageStack::of(this))
        stack->push(new HistoryScreen(m_lines, shop ? shop->nom : m_lines->shopId(), line));
}

// Offers the selected row's label and its quantity in this shop as a starting point. With no row
// selected, the dialog is still asked for, with no label and no known stock.
void ShopScreen::startTransfer() {
    const QModelIndex current = m_list ? m_list->table()->currentIndex() : QModelIndex();
    std::optional<QString> label;
    std::map<QString, std::int64_t> stocks;
    if (current.isValid()) {
        const Article& row = m_list->model()->lineAt(current.row());
        label = row.libelle;
        stocks[m_lines->shopId()] = row.quantite;
    }
    // May be null, in which case the dialog gets an empty list of shops.
    const EntreprisePtr company = AppState::instance().entreprise.value();
    // From this shop: its lists follow the line as they follow every write.
    if (TransferDialog* dialog =
            TransferDialog::ask(this, label, company ? company->boutiques : std::vector<Boutique>{},
                                m_lines->shopId(), std::move(stocks)))
        dialog->fixGiving();
}

QCoro::Task<> ShopScreen::importFile() {
    QPointer<ShopScreen> self(this);
    const int index = m_tabs->currentIndex();
    if (index == 0)
        co_return;
    const std::int64_t type = tabParams(index).typeCode;
    const QString listName = m_tabs->tabText(index);
    const std::optional<QString> path = FilePicker::current().pickFile(
        window(), {QStringLiteral("csv"), QStringLiteral("txt")}, Paths::downloadsDirectory());
    if (!self || !path)
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        reportFailure(window(),
                      tr("❌ Fichier illisible : %1 (%2)").arg(Paths::shown(*path), file.errorString()));
        co_return;
    }
    // Read into cells off the window's thread: a spreadsheet of a million lines takes a second.
    auto reading =
        ImportWorker::instance().run([bytes = file.readAll(), type] { return CsvImport(bytes, type); });
    file.close();
    std::optional<CsvImport> read;
    try {
        read = co_await std::move(reading);
    } catch (...) {
        if (self)
            reportFailure(window(), tr("❌ Fichier illisible : %1 (%2)")
                                        .arg(Paths::shown(*path), errorText(std::current_exception())));
        co_return;
    }
    if (!self)
        co_return;
    CsvImport import = std::move(*read);
    // A file that is no table is refused whole, before any question about it.
    if (const QString refusal = import.table().refusal; !refusal.isEmpty()) {
        reportFailure(window(), tr("❌ Fichier refusé : %1 — %2").arg(QFileInfo(*path).fileName(), refusal));
        co_return;
    }
    // The same file brought into the same list again is asked about first.
    const QByteArray fingerprint = import.fingerprint();
    std::optional<ImportRecord::Entry> before;
    try {
        auto finding = ImportRecord::find(m_lines->shopId(), type, fingerprint);
        before = co_await std::move(finding);
    } catch (...) {
        // Not known then: the import itself is what matters.
    }
    if (!self)
        co_return;
    if (before && !Confirmation::current().confirm(
                      window(), tr("Fichier déjà importé"),
                      tr("Ce fichier a déjà été importé dans « %1 » le %2 (%3 lignes). L'importer encore ?")
                          .arg(listName, before->day)
                          .arg(before->lines),
                      tr("Importer encore")))
        co_return;
    if (PageStack* stack = PageStack::of(this))
        stack->push(new ImportScreen(m_lines, std::move(import), listName, *path));
}

// The copy the user asks for with the button, apart from the daily one started by openLists.
// Without a current shop there is nothing to copy.
void ShopScreen::backUp() {
    const auto shop = currentBoutique();
    if (!shop)
        return;
    runDetached(backupShopDatabase(this, *shop));
}

// Handles a finished swipe and leaves other events to QWidget. A swipe to the left shows the next
// tab, one to the right the previous. Unlike Ctrl+Tab it stops at the ends: from tab 3, a swipe to
// the left stays on 3.
bool ShopScreen::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gesture = static_cast<QGestureEvent*>(event);
        // The gesture is null when the event carries no swipe. Unfinished ones are passed over, so
        // one movement changes the tab once.
        if (auto* swipe = static_cast<QSwipeGesture*>(gesture->gesture(Qt::SwipeGesture));
            swipe && swipe->state() == Qt::GestureFinished) {
            if (swipe->horizontalDirection() == QSwipeGesture::Left)
                m_tabs->setCurrentIndex(qMin(m_tabs->currentIndex() + 1, 3));
            else if (swipe->horizontalDirection() == QSwipeGesture::Right)
                m_tabs->setCurrentIndex(qMax(m_tabs->currentIndex() - 1, 0));
            return true;
        }
    }
    return QWidget::event(event);
}
