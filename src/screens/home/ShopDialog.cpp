#include "screens/home/ShopDialog.h"

#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/ServerPasswordFile.h"
#include "db/ServerQueries.h"
#include "screens/home/ServerAuthorityField.h"
#include "screens/home/ServerShopsDialog.h"
#include "store/ServerShops.h"
#include "store/ShopMoves.h"
#include "store/ShopOperations.h"
#include "ui/DialogParts.h"
#include "ui/Pickers.h"
#include "ui/Theme.h"

#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

ShopDialog::ShopDialog(QWidget* parent, const QString& title, const QString& nameLabel,
                       const QString& townLabel, const QString& confirmText)
    : QDialog(parent) {
    QVBoxLayout* layout = startDialog(this, QStringLiteral("shopDialog"), title, title, 360);
    auto field = [&](const QString& objectName, const QString& label) {
        auto* caption = new QLabel(label, this);
        Theme::setLook(caption, "caption");
        auto* edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setAccessibleName(label);
        Theme::setLook(edit, "underlined");
        caption->setBuddy(edit);
        layout->addWidget(caption);
        layout->addWidget(edit);
        return edit;
    };
    m_name = field(QStringLiteral("nameEdit"), nameLabel);
    m_town = field(QStringLiteral("townEdit"), townLabel);
    // "Avancé": where the shop lives. Empty, on this computer (its own file); else on a server
    // that several tills share.
    auto* advanced = new QPushButton(tr("Avancé ▸"), this);
    advanced->setObjectName(QStringLiteral("advancedToggle"));
    advanced->setFlat(true);
    advanced->setCheckable(true);
    layout->addWidget(advanced, 0, Qt::AlignLeft);
    m_advanced = new QWidget(this);
    m_advanced->setObjectName(QStringLiteral("advancedPart"));
    auto* advancedLayout = new QVBoxLayout(m_advanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    auto* serverCaption = new QLabel(tr("Serveur PostgreSQL (facultatif)"), m_advanced);
    Theme::setLook(serverCaption, "caption");
    m_server = new QLineEdit(m_advanced);
    m_server->setObjectName(QStringLiteral("serverEdit"));
    m_server->setAccessibleName(serverCaption->text());
    m_server->setPlaceholderText(tr("host=serveur dbname=boutiquier user=caisse"));
    Theme::setLook(m_server, "underlined");
    serverCaption->setBuddy(m_server);
    auto* passwordCaption = new QLabel(tr("Mot de passe (facultatif)"), m_advanced);
    Theme::setLook(passwordCaption, "caption");
    m_password = new QLineEdit(m_advanced);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setAccessibleName(passwordCaption->text());
    m_password->setEchoMode(QLineEdit::Password);
    Theme::setLook(m_password, "underlined");
    passwordCaption->setBuddy(m_password);
    auto note = [this](const QString& text) {
        auto* label = new QLabel(text, m_advanced);
        label->setWordWrap(true);
        Theme::setLook(label, "note");
        return label;
    };
    QLabel* serverNote = note(tr("Vide : la boutique reste sur ce poste."));
    QLabel* passwordNote = note(tr("Jamais mis dans les préférences : il va dans le fichier de mots de passe "
                                   "de PostgreSQL de ce poste (%1), lisible par vous seul.")
                                    .arg(QDir::toNativeSeparators(ServerPasswordFile::path())));
    auto* test = new QPushButton(tr("Tester la connexion"), m_advanced);
    test->setObjectName(QStringLiteral("testConnectionButton"));
    test->setFlat(true);
    m_connectionResult = new QLabel(m_advanced);
    m_connectionResult->setObjectName(QStringLiteral("connectionResult"));
    m_connectionResult->setWordWrap(true);
    m_connectionResult->setTextFormat(Qt::PlainText);
    advancedLayout->addWidget(serverCaption);
    advancedLayout->addWidget(m_server);
    advancedLayout->addWidget(serverNote);
    advancedLayout->addWidget(passwordCaption);
    advancedLayout->addWidget(m_password);
    advancedLayout->addWidget(passwordNote);
    addAuthorityPart(advancedLayout);
    advancedLayout->addWidget(test, 0, Qt::AlignLeft);
    advancedLayout->addWidget(m_connectionResult);
    // The server part scrolls when the screen is too low for the whole dialog (800×600): the
    // dialog's own buttons stay in reach.
    m_advancedScroll = new QScrollArea(this);
    m_advancedScroll->setObjectName(QStringLiteral("advancedScroll"));
    m_advancedScroll->setFrameShape(QFrame::NoFrame);
    m_advancedScroll->setWidgetResizable(true);
    m_advancedScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_advancedScroll->setWidget(m_advanced);
    m_advancedScroll->hide();
    layout->addWidget(m_advancedScroll);
    connect(advanced, &QPushButton::toggled, this, [this, advanced](bool shown) {
        advanced->setText(shown ? tr("Avancé ▾") : tr("Avancé ▸"));
        m_advanced->setVisible(shown);
        m_advancedScroll->setVisible(shown);
        fitContents();
    });
    connect(test, &QPushButton::clicked, this, [this] { runDetached(testConnection()); });
    m_testButton = test;
    m_advancedToggle = advanced;

    const DialogEnd end = addDialogEnd(this, layout, confirmText, QStringLiteral("confirmButton"));
    m_error = end.error;
    m_confirm = end.confirm;
    m_confirmText = confirmText;
    // The confirm button runs the operation; the dialog closes only once it has succeeded.
    connect(end.confirm, &QPushButton::clicked, this, [this] { runDetached(m_editing ? save() : create()); });
}

void ShopDialog::addAuthorityPart(QVBoxLayout* layout) {
    // The certificate authority of a server on another computer, under its password.
    m_authority = new ServerAuthorityField(m_advanced);
    layout->addWidget(m_authority);
    connect(m_server, &QLineEdit::textChanged, m_authority, [this] { m_authority->setServer(server()); });
}

QCoro::Task<bool> ShopDialog::keepAuthority() {
    const std::optional<QString> text = server();
    if (!text)
        co_return true;
    auto storing = m_authority->keep(*text);
    auto keeping = keptOrSaid(std::move(storing),
                              tr("❌ L’autorité de certification n’a pas pu être gardée : "), nullptr);
    co_return co_await std::move(keeping);
}

QCoro::Task<bool> ShopDialog::keptOrSaid(QCoro::Task<> keeping, QString failurePrefix, QWidget* focus) {
    QPointer<ShopDialog> self(this);
    QPointer<QWidget> field(focus);
    QString failure;
    try {
        co_await std::move(keeping);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return false;
    if (failure.isEmpty())
        co_return true;
    setBusy(false);
    showError(failurePrefix + failure);
    if (field)
        field->setFocus();
    co_return false;
}

ShopDialog* ShopDialog::newShop(QWidget* parent) {
    auto* dialog =
        new ShopDialog(parent, tr("Nouvelle boutique"), tr("Nom de la boutique"), tr("Ville"), tr("Créer"));
    // The shops already on the server typed, to join one that another till made.
    dialog->m_offersServerShops = true;
    auto* list = new QPushButton(tr("Voir les boutiques du serveur"), dialog->m_advanced);
    list->setObjectName(QStringLiteral("listServerShopsButton"));
    list->setFlat(true);
    auto* advancedLayout = static_cast<QBoxLayout*>(dialog->m_advanced->layout());
    advancedLayout->insertWidget(advancedLayout->indexOf(dialog->m_testButton) + 1, list, 0, Qt::AlignLeft);
    setTabOrder(dialog->m_testButton, list);
    connect(list, &QPushButton::clicked, dialog, [dialog] { runDetached(dialog->listServerShops()); });
    connect(dialog->m_server, &QLineEdit::textChanged, dialog, [dialog] { dialog->nameConfirm(); });
    return dialog;
}

void ShopDialog::nameConfirm() {
    const QString text =
        m_offersServerShops && server() ? tr("Nouvelle boutique sur ce serveur") : m_confirmText;
    if (m_confirm->text() == text)
        return;
    m_confirm->setText(text);
    // The longer text whole, once the button's box has taken its new size.
    QTimer::singleShot(0, this, [this] { fitContents(); });
}

ShopDialog* ShopDialog::editShop(QWidget* parent, const Boutique& shop) {
    auto* dialog =
        new ShopDialog(parent, tr("Modifier la boutique"), tr("Nom"), tr("Ville"), tr("Enregistrer"));
    // Setting m_editing is what turns the form into an edit: the confirm button looks at it on
    // each click and then runs save() instead of create().
    dialog->m_editing = shop;
    dialog->m_name->setText(shop.nom);
    dialog->m_town->setText(shop.ville);
    // A shop that already has a server opens with the advanced part unfolded, so its connection
    // string is in view.
    if (shop.serveur) {
        dialog->m_server->setText(*shop.serveur);
        dialog->m_advancedToggle->setChecked(true);
    }
    return dialog;
}

void ShopDialog::showServerPart() {
    m_advancedToggle->setChecked(true);
    m_server->setFocus(Qt::OtherFocusReason);
}

void ShopDialog::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setEnabled(!busy);
    for (QPushButton* button : m_advanced->findChildren<QPushButton*>())
        button->setEnabled(!busy);
}

void ShopDialog::showError(const QString& text) {
    m_error->setText(text);
    m_error->show();
    fitContents();
}

// Escape ends up here. A successful operation closes through accept() instead, which this check
// does not hold back.
void ShopDialog::reject() {
    if (!m_busy)
        QDialog::reject();
}

void ShopDialog::closeEvent(QCloseEvent* event) {
    if (m_busy)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Blanks around the text are dropped, so a field holding only spaces counts as no server, the same
// as an empty one.
std::optional<QString> ShopDialog::server() const {
    const QString text = m_server->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Without a server there is nothing to check and the answer is true. Otherwise the string must
// first be readable, then hold no password; the first failing check shows its message and puts the
// cursor back in the server field.
bool ShopDialog::serverIsAcceptable() {
    const std::optional<QString> text = server();
    if (const QString unreadable = text ? ServerPasswordFile::whyUnreadable(*text) : QString();
        !unreadable.isEmpty()) {
        showError(QStringLiteral("❌ ") + unreadable);
        m_server->setFocus();
        return false;
    }
    if (text && ServerPasswordFile::holdsPassword(*text)) {
        showError(tr("Le mot de passe ne doit pas être dans la chaîne de connexion : "
                     "tapez-le dans le champ « Mot de passe »."));
        m_server->setFocus();
        return false;
    }
    return true;
}

QCoro::Task<bool> ShopDialog::keepPassword() {
    const std::optional<QString> text = server();
    const QString password = m_password->text();
    if (!text || password.isEmpty())
        co_return true;
    // On the server worker, before anything it connects with: the file is read there.
    auto storing = ServerWorker::instance().run(
        [connectionString = *text, password] { ServerPasswordFile::store(connectionString, password); });
    auto keeping =
        keptOrSaid(std::move(storing), tr("❌ Le mot de passe n’a pas pu être gardé : "), m_password);
    co_return co_await std::move(keeping);
}

QCoro::Task<> ShopDialog::testConnection() {
    if (!serverIsAcceptable())
        co_return;
    const std::optional<QString> text = server();
    if (!text) {
        m_connectionResult->setText(tr("Aucun serveur : la boutique reste sur ce poste."));
        co_return;
    }
    QPointer<ShopDialog> self(this);
    m_connectionResult->setText(tr("Connexion en cours…"));
    QString outcome;
    try {
        auto keeping = m_authority->keep(*text);
        co_await std::move(keeping);
        if (!self)
            co_return;
        auto trying = ServerWorker::instance().run([connectionString = *text, password = m_password->text()] {
            ServerConnection connection(connectionString, password);
            prepareServerDatabase(connection); // the tables made or upgraded, as on first use
            return QString::fromStdString(
                std::string(connection.query("SELECT current_database()").text(0, 0)));
        });
        const QString database = co_await std::move(trying);
        outcome = tr("✅ Connexion réussie (base « %1 »).").arg(database);
    } catch (...) {
        outcome = QStringLiteral("❌ ") + errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_connectionResult->setText(outcome);
    fitContents();
    // Connected: the shops another till put there are said before a new one is made.
    if (m_offersServerShops && outcome.startsWith(QStringLiteral("✅"))) {
        auto saying = sayServerShops(*text, m_password->text());
        co_await std::move(saying);
    }
}

QCoro::Task<> ShopDialog::sayServerShops(QString server, QString password) {
    QPointer<ShopDialog> self(this);
    QString said;
    try {
        auto reading = readServerShops(server, password);
        const std::vector<ServerDirectory::Shop> shops = co_await std::move(reading);
        auto loading = loadBoutiques();
        const std::vector<Boutique> ours = co_await std::move(loading);
        const auto notHere =
            std::count_if(shops.begin(), shops.end(), [&](const ServerDirectory::Shop& shop) {
                return !shop.removed && std::none_of(ours.begin(), ours.end(),
                                                     [&](const Boutique& b) { return b.id == shop.id; });
            });
        if (notHere == 1)
            said = tr("Une boutique de ce serveur n’est pas encore sur ce poste : « Voir les boutiques du "
                      "serveur » pour l’ouvrir.");
        else if (notHere > 1)
            said = tr("%1 boutiques de ce serveur ne sont pas encore sur ce poste : « Voir les boutiques du "
                      "serveur » pour en ouvrir une.")
                       .arg(notHere);
    } catch (...) {
        said = QStringLiteral("⚠️ ") + errorText(std::current_exception());
    }
    if (!self || said.isEmpty())
        co_return;
    m_connectionResult->setText(m_connectionResult->text() + QLatin1Char('\n') + said);
    fitContents();
}

QCoro::Task<> ShopDialog::listServerShops() {
    if (!serverIsAcceptable())
        co_return;
    const std::optional<QString> text = server();
    if (!text) {
        m_connectionResult->setText(tr("Tapez d’abord le serveur dans le champ ci-dessus."));
        m_server->setFocus();
        fitContents();
        co_return;
    }
    // The certificate authority just chosen is the one the list is read with.
    QPointer<ShopDialog> self(this);
    auto keeping = keepAuthority();
    if (!co_await std::move(keeping) || !self)
        co_return;
    auto* list = new ServerShopsDialog(this);
    connect(list, &ServerShopsDialog::joinRequested, this,
            [this, list](const Boutique& shop) { runDetached(join(shop, list)); });
    list->open();
    auto listing = list->list(*text, m_password->text());
    co_await std::move(listing);
}

QCoro::Task<> ShopDialog::join(Boutique shop, ServerShopsDialog* list) {
    if (m_busy)
        co_return;
    QPointer<ShopDialog> self(this);
    QPointer<ServerShopsDialog> shown(list);
    setBusy(true);
    list->setBusy(true);
    auto keeping = keepPassword();
    const bool kept = co_await std::move(keeping);
    if (!self)
        co_return;
    if (!kept) {
        // Said in this dialog: the list goes so that it shows.
        if (shown) {
            shown->setBusy(false);
            shown->reject();
        }
        co_return;
    }
    QString failure;
    try {
        auto joining = joinBoutique(shop);
        co_await std::move(joining);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    setBusy(false);
    if (shown)
        shown->setBusy(false);
    if (!failure.isEmpty()) {
        const QString said = tr("❌ La boutique n'a pas pu être ajoutée à ce poste : ") + failure;
        if (shown)
            shown->showError(said);
        else
            showError(said);
        co_return;
    }
    if (shown)
        shown->accept();
    m_result = shop;
    emit shopJoined(shop);
    accept();
}
void ShopDialog::fitContents() {
    fitInto(isVisible() && screen() ? screen()->availableGeometry() : QRect());
}

void ShopDialog::fitInto(const QRect& room) {
    if (!m_advancedScroll->isHidden()) {
        // As high as the server part needs at the dialog's width, no higher than the room leaves it.
        const int width = std::max(m_advancedScroll->viewport()->width(), minimumSizeHint().width() - 48);
        const int needed = m_advanced->hasHeightForWidth() ? m_advanced->heightForWidth(width)
                                                           : m_advanced->sizeHint().height();
        m_advancedScroll->setFixedHeight(needed);
        if (room.isValid()) {
            adjustSize();
            layout()->activate();
            // The window's frame (its title bar) is counted once the dialog shows.
            const int frame = std::max(frameGeometry().height() - height(), 32);
            const int over = height() + frame - room.height();
            if (over > 0)
                m_advancedScroll->setFixedHeight(std::max(kLeastAdvancedHeight, needed - over));
        }
    }
    adjustSize();
    // A window's own size is held to part of the screen and guesses the height of wrapped texts:
    // as high as its texts need at its width.
    layout()->activate();
    if (layout()->hasHeightForWidth())
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    // Grown downwards, it stays on the screen.
    if (room.isValid()) {
        const QRect frame = frameGeometry();
        if (frame.bottom() > room.bottom())
            move(x(), std::max(room.top(), y() - (frame.bottom() - room.bottom())));
    }
}

QCoro::Task<> ShopDialog::create() {
    const QString name = m_name->text();
    if (name.trimmed().isEmpty()) {
        showError(tr("Le nom de la boutique est requis."));
        m_name->setFocus();
        co_return; // the dialog stays open
    }
    if (m_busy || !serverIsAcceptable())
        co_return;
    QPointer<ShopDialog> self(this);
    const QString town = m_town->text();
    setBusy(true);
    auto keeping = keepPassword();
    if (!co_await std::move(keeping))
        co_return;
    auto keepingAuthority = keepAuthority();
    if (!co_await std::move(keepingAuthority))
        co_return;
    std::optional<Boutique> shop;
    bool sameNameElsewhere = false;
    QString failure;
    try {
        auto adding = addBoutiqueAndCheckName(name, town, server());
        AddedBoutique added = co_await std::move(adding);
        shop = added.boutique;
        sameNameElsewhere = added.sameNameElsewhere;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!shop) {
        showError(tr("❌ La boutique n'a pas pu être créée : ") + failure);
        co_return;
    }
    m_result = *shop;
    m_sameNameElsewhere = sameNameElsewhere;
    emit shopReady(*shop);
    accept();
}

QCoro::Task<> ShopDialog::save() {
    if (m_busy || !serverIsAcceptable())
        co_return;
    QPointer<ShopDialog> self(this);
    Boutique shop = *m_editing;
    shop.nom = m_name->text();
    shop.ville = m_town->text();
    // A new place for the shop moves its lines there first; nothing is left behind.
    const std::optional<QString> place = server();
    // The same server, database and role without the password a former string held: the lines stay
    // where they are, only the record changes.
    const bool samePlace = place && shop.serveur && ServerPasswordFile::samePlace(*place, *shop.serveur);
    if (samePlace)
        shop.serveur = place;
    const bool moving = place != shop.serveur;
    if (moving && place && shop.serveur) {
        showError(tr("Pour changer de serveur, rapatriez d’abord la boutique sur ce poste."));
        m_server->setFocus();
        co_return;
    }
    if (moving && !Confirmation::current().confirm(
                      this, place ? tr("Déplacer vers un serveur") : tr("Rapatrier sur ce poste"),
                      place ? tr("Copier toutes les lignes de « %1 » sur le serveur ? Le fichier de ce "
                                 "poste reste tel quel.")
                                  .arg(shop.nom)
                            : tr("Copier toutes les lignes de « %1 » du serveur dans un nouveau fichier "
                                 "de ce poste ? Les lignes du serveur restent.")
                                  .arg(shop.nom),
                      place ? tr("Déplacer") : tr("Rapatrier")))
        co_return;
    setBusy(true);
    auto keeping = keepPassword();
    if (!co_await std::move(keeping))
        co_return;
    auto keepingAuthority = keepAuthority();
    if (!co_await std::move(keepingAuthority))
        co_return;
    QString failure;
    try {
        if (moving && place) {
            auto movingLines = moveShopToServer(*m_editing, *place);
            const Boutique moved = co_await std::move(movingLines);
            shop.serveur = moved.serveur;
        } else if (moving) {
            auto bringingLines = bringShopHome(*m_editing);
            const Boutique home = co_await std::move(bringingLines);
            shop.serveur = home.serveur;
        }
        auto updating = updateBoutique(shop);
        co_await std::move(updating);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        showError(tr("❌ La boutique n'a pas pu être enregistrée : ") + failure);
        co_return;
    }
    m_result = shop;
    emit shopReady(shop);
    accept();
}
