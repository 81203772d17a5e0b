#include "screens/server/TillsAndRightsScreen.h"

#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "db/DatabaseWorker.h"
#include "db/ServerAccounts.h"
#include "db/ServerConnections.h"
#include "screens/server/NewAccountDialog.h"
#include "screens/server/TillAccountsModel.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/Pickers.h"
#include "ui/ReadOnlyTable.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

TillsAndRightsScreen::TillsAndRightsScreen(QString server, QWidget* parent)
    : QWidget(parent), m_server(std::move(server)), m_model(new TillAccountsModel(this)) {
    setObjectName(QStringLiteral("tillsAndRightsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new AppBar(tr("Postes et droits"), true, this);
    PageStack::popOnBack(this, bar);
    auto* refresh = bar->addTextButton(QStringLiteral("refreshTillsButton"), tr("Actualiser"));
    refresh->setToolTip(tr("Relire les comptes et ce que chaque poste a dit de sa copie"));
    layout->addWidget(bar);

    auto* intro = new QLabel(tr("Chaque poste de caisse se connecte au serveur avec un compte de caisse, qui "
                                "ne tient que les boutiques que vous lui donnez. Un changement arrive sur "
                                "ses postes en quelques secondes."),
                             this);
    intro->setWordWrap(true);
    intro->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(intro);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("tillsAndRightsNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->hide();
    layout->addWidget(m_note);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("accountsView"));
    m_view->setModel(m_model);
    makeReadOnlyTable(m_view, 36);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAccessibleName(tr("Comptes de caisse"));
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(TillAccountsModel::Shops, QHeaderView::Stretch);
    header->setSectionResizeMode(TillAccountsModel::Tills, QHeaderView::Stretch);
    for (const int column : {int(TillAccountsModel::Name), int(TillAccountsModel::Login),
                             int(TillAccountsModel::Waiting), int(TillAccountsModel::ToReview)})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    auto* table = new QHBoxLayout;
    table->setContentsMargins(12, 0, 12, 0);
    table->addWidget(m_view);
    layout->addLayout(table, 1);

    // Two rows of buttons: they stay readable on a small screen.
    auto* accountRow = new QHBoxLayout;
    accountRow->setContentsMargins(12, 0, 12, 0);
    auto* shopRow = new QHBoxLayout;
    shopRow->setContentsMargins(12, 0, 12, 12);
    const auto button = [this](QHBoxLayout* row, const QString& name, const QString& text, const QString& tip,
                               const char* tone = "primary") {
        auto* made = new QPushButton(text, this);
        made->setObjectName(name);
        made->setToolTip(tip);
        Theme::setLook(made, "action", tone);
        made->setMinimumHeight(40);
        row->addWidget(made);
        return made;
    };
    m_new = button(accountRow, QStringLiteral("newAccountButton"), tr("Nouveau compte…"),
                   tr("Créer le compte d’un poste de caisse : son nom et son mot de passe"));
    m_disable =
        button(accountRow, QStringLiteral("disableAccountButton"), tr("Désactiver"),
               tr("Empêcher le compte choisi de se connecter, ou le laisser se connecter de nouveau"));
    accountRow->addStretch(1);
    m_give = button(shopRow, QStringLiteral("giveShopButton"), tr("Donner une boutique…"),
                    tr("Laisser le compte choisi tenir une boutique du serveur, ou toutes"));
    m_withdraw = button(shopRow, QStringLiteral("withdrawShopButton"), tr("Retirer la boutique"),
                        tr("Reprendre au compte choisi une boutique donnée ; ses opérations en attente "
                           "restent sur ses postes"));
    shopRow->addStretch(1);
    m_remove =
        button(shopRow, QStringLiteral("removeShopButton"), tr("Supprimer la boutique du serveur…"),
               tr("Le serveur n’accepte plus de lignes de la boutique ; les siennes y restent"), "danger");
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addLayout(accountRow);
    buttons->addLayout(shopRow);
    layout->addLayout(buttons);

    connect(refresh, &QPushButton::clicked, this, [this] { runDetached(reload()); });
    connect(m_new, &QPushButton::clicked, this, &TillsAndRightsScreen::newAccount);
    connect(m_give, &QPushButton::clicked, this, &TillsAndRightsScreen::giveShop);
    connect(m_withdraw, &QPushButton::clicked, this, &TillsAndRightsScreen::withdrawShop);
    connect(m_disable, &QPushButton::clicked, this, &TillsAndRightsScreen::toggleLogin);
    connect(m_remove, &QPushButton::clicked, this, &TillsAndRightsScreen::removeShop);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TillsAndRightsScreen::chosenChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TillsAndRightsScreen::chosenChanged);
    chosenChanged();
    runDetached(reload());
}

QCoro::Task<> TillsAndRightsScreen::reload() {
    QPointer<TillsAndRightsScreen> self(this);
    struct Read {
        std::vector<ServerAccounts::Account> accounts;
        std::vector<ServerDirectory::Shop> shops;
    };
    QString failure;
    Read read;
    try {
        auto reading = ServerWorker::instance().run([server = m_server] {
            return withServerConnection(server, [](const std::shared_ptr<ServerConnection>& connection) {
                Read found;
                found.accounts = ServerAccounts::accounts(*connection);
                found.shops = ServerDirectory::shops(*connection);
                return found;
            });
        });
        read = co_await std::move(reading);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    const bool owner = failure.isEmpty();
    for (QPushButton* button : {m_new, m_give, m_withdraw, m_disable, m_remove})
        button->setEnabled(owner);
    if (!owner) {
        showFailure(failure);
        co_return;
    }
    m_note->hide();
    const QString chosen = m_view->currentIndex().data(TillAccountsModel::kAccountRole).toString();
    std::map<QString, QString> names;
    for (const ServerDirectory::Shop& shop : read.shops)
        names[shop.id] = shop.nom;
    m_shops = std::move(read.shops);
    m_model->setAccounts(std::move(read.accounts), std::move(names));
    const int row = chosen.isEmpty() ? (m_model->rowCount() > 0 ? 0 : -1) : m_model->rowOf(chosen);
    if (row >= 0)
        m_view->setCurrentIndex(m_model->index(row, 0));
    chosenChanged();
}

void TillsAndRightsScreen::showFailure(const QString& text) {
    m_note->setText(QStringLiteral("⚠️ ") + text);
    m_note->show();
}

void TillsAndRightsScreen::chosenChanged() {
    const int row = m_view->currentIndex().row();
    const bool chosen = row >= 0 && row < m_model->rowCount();
    const bool disabled = chosen && !m_model->accounts()[static_cast<std::size_t>(row)].canLogIn;
    m_disable->setText(disabled ? tr("Réactiver") : tr("Désactiver"));
}

QString TillsAndRightsScreen::chosenAccount() {
    QString name = m_view->currentIndex().data(TillAccountsModel::kAccountRole).toString();
    if (name.isEmpty())
        TransientMessage::show(this, tr("Choisissez d’abord un compte dans la liste"));
    return name;
}

QCoro::Task<> TillsAndRightsScreen::change(std::function<void(ServerConnection&)> work, QString done) {
    if (m_busy)
        co_return;
    m_busy = true;
    QPointer<TillsAndRightsScreen> self(this);
    QString failure;
    try {
        auto changing = ServerWorker::instance().run([server = m_server, work = std::move(work)] {
            return withServerConnection(server, [&](const std::shared_ptr<ServerConnection>& connection) {
                work(*connection);
                return 0;
            });
        });
        co_await std::move(changing);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty()) {
        logLine(QStringLiteral("❌ Postes et droits : ") + failure);
        showFailure(failure);
        TransientMessage::showFailure(this, QStringLiteral("❌ ") + failure);
        co_return;
    }
    TransientMessage::show(this, QStringLiteral("✅ ") + done);
    auto reading = reload();
    co_await std::move(reading);
}

void TillsAndRightsScreen::newAccount() {
    QPointer<TillsAndRightsScreen> self(this);
    auto* dialog = new NewAccountDialog(window(), [self](QString name, QString password) -> QCoro::Task<> {
        auto making =
            ServerWorker::instance().run([server = self ? self->m_server : QString(), name, password] {
                return withServerConnection(server, [&](const std::shared_ptr<ServerConnection>& connection) {
                    ServerAccounts::makeAccount(*connection, name, password);
                    return 0;
                });
            });
        co_await std::move(making);
        if (self) {
            TransientMessage::show(self, tr("✅ Compte « %1 » créé : donnez-lui une boutique").arg(name));
            auto reading = self->reload();
            co_await std::move(reading);
            if (self && self->m_model->rowOf(name) >= 0)
                self->m_view->setCurrentIndex(self->m_model->index(self->m_model->rowOf(name), 0));
        }
    });
    dialog->open();
}

void TillsAndRightsScreen::giveShop() {
    const QString account = chosenAccount();
    if (account.isEmpty())
        return;
    // What the account holds already is not offered again.
    const std::vector<QString>& given =
        m_model->accounts()[static_cast<std::size_t>(m_model->rowOf(account))].shops;
    const auto holds = [&](const QString& id) {
        return std::find(given.begin(), given.end(), id) != given.end();
    };
    if (holds(QString::fromLatin1(ServerAccounts::kEveryShop))) {
        TransientMessage::show(this, tr("Le compte « %1 » tient déjà toutes les boutiques").arg(account));
        return;
    }
    QStringList choices{tr("Toutes les boutiques")};
    std::vector<QString> ids{QString::fromLatin1(ServerAccounts::kEveryShop)};
    for (const ServerDirectory::Shop& shop : m_shops) {
        if (shop.removed || holds(shop.id))
            continue;
        choices << (shop.ville.isEmpty() ? m_model->shopName(shop.id)
                                         : tr("%1 (%2)").arg(m_model->shopName(shop.id), shop.ville));
        ids.push_back(shop.id);
    }
    const std::optional<int> choice = Confirmation::current().chooseFromList(
        window(), tr("Donner une boutique"), tr("Quelle boutique le compte « %1 » tient-il ?").arg(account),
        choices, tr("Donner"));
    if (!choice || *choice < 0 || *choice >= static_cast<int>(ids.size()))
        return;
    const QString shopId = ids[static_cast<std::size_t>(*choice)];
    runDetached(
        change([account, shopId](
                   ServerConnection& connection) { ServerAccounts::giveShop(connection, account, shopId); },
               tr("« %1 » donnée au compte « %2 »").arg(m_model->shopName(shopId), account)));
}

void TillsAndRightsScreen::withdrawShop() {
    const QString account = chosenAccount();
    if (account.isEmpty())
        return;
    const std::vector<QString>& given =
        m_model->accounts()[static_cast<std::size_t>(m_model->rowOf(account))].shops;
    if (given.empty()) {
        TransientMessage::show(this, tr("Le compte « %1 » n’a aucune boutique").arg(account));
        return;
    }
    QString shopId = given.front();
    if (given.size() > 1) {
        QStringList choices;
        for (const QString& id : given)
            choices << m_model->shopName(id);
        const std::optional<int> choice = Confirmation::current().chooseFromList(
            window(), tr("Retirer la boutique"),
            tr("Quelle boutique reprendre au compte « %1 » ?").arg(account), choices, tr("Retirer"));
        if (!choice || *choice < 0 || *choice >= static_cast<int>(given.size()))
            return;
        shopId = given[static_cast<std::size_t>(*choice)];
    }
    runDetached(change(
        [account, shopId](ServerConnection& connection) {
            ServerAccounts::withdrawShop(connection, account, shopId);
        },
        tr("« %1 » retirée au compte « %2 » : ses opérations en attente restent sur ses postes")
            .arg(m_model->shopName(shopId), account)));
}

void TillsAndRightsScreen::toggleLogin() {
    const QString account = chosenAccount();
    if (account.isEmpty())
        return;
    const bool enable = !m_model->accounts()[static_cast<std::size_t>(m_model->rowOf(account))].canLogIn;
    if (!enable &&
        !Confirmation::current().confirm(window(), tr("Désactiver le compte"),
                                         tr("Les postes du compte « %1 » ne pourront plus se connecter au "
                                            "serveur ; ce qu’ils ont en attente reste sur eux.")
                                             .arg(account),
                                         tr("Désactiver")))
        return;
    runDetached(change(
        [account, enable](ServerConnection& connection) {
            ServerAccounts::setCanLogIn(connection, account, enable);
        },
        enable ? tr("Compte « %1 » réactivé").arg(account) : tr("Compte « %1 » désactivé").arg(account)));
}

void TillsAndRightsScreen::removeShop() {
    QStringList choices;
    std::vector<QString> ids;
    for (const ServerDirectory::Shop& shop : m_shops) {
        if (shop.removed)
            continue;
        choices << m_model->shopName(shop.id);
        ids.push_back(shop.id);
    }
    if (ids.empty()) {
        TransientMessage::show(this, tr("Ce serveur n’a aucune boutique à supprimer"));
        return;
    }
    const std::optional<int> choice = Confirmation::current().chooseFromList(
        window(), tr("Supprimer la boutique du serveur"), tr("Quelle boutique supprimer du serveur ?"),
        choices, tr("Choisir"));
    if (!choice || *choice < 0 || *choice >= static_cast<int>(ids.size()))
        return;
    const QString shopId = ids[static_cast<std::size_t>(*choice)];
    const QString name = m_model->shopName(shopId);
    if (!Confirmation::current().confirm(
            window(), tr("Supprimer la boutique du serveur"),
            tr("Supprimer « %1 » du serveur ? Ses lignes y restent, mais il n’en accepte plus de nouvelles ; "
               "les postes qui la tiennent en sont avertis et gardent leurs opérations à vérifier.")
                .arg(name),
            tr("Supprimer")))
        return;
    runDetached(
        change([shopId](ServerConnection& connection) { ServerAccounts::removeShop(connection, shopId); },
               tr("« %1 » supprimée du serveur").arg(name)));
}
