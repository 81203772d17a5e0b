#include "screens/home/ServerShopsPart.h"

#include "core/RunDetached.h"
#include "screens/home/ServerShopsModel.h"
#include "store/ServerShops.h"
#include "store/ShopOperations.h"
#include "ui/ReadOnlyTable.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Enter on a row of the list joins that shop (not the dialog's button).
class EnterJoins final : public QObject {
  public:
    EnterJoins(QObject* parent, std::function<void()> join) : QObject(parent), m_join(std::move(join)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_join();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> m_join;
};
} // namespace

ServerShopsPart::ServerShopsPart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("serverShopsPart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QPushButton(tr("Voir les boutiques du serveur"), this);
    m_list->setObjectName(QStringLiteral("listServerShopsButton"));
    m_list->setFlat(true);
    layout->addWidget(m_list, 0, Qt::AlignLeft);

    m_model = new ServerShopsModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("serverShopsView"));
    m_view->setAccessibleName(tr("Boutiques du serveur"));
    m_view->setModel(m_model);
    makeReadOnlyTable(m_view, 32);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->horizontalHeader()->setSectionResizeMode(ServerShopsModel::Name, QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(ServerShopsModel::Town, QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(ServerShopsModel::Lines, QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(ServerShopsModel::NewestLine,
                                                     QHeaderView::ResizeToContents);
    m_view->setMinimumHeight(32 * 4);
    m_view->installEventFilter(new EnterJoins(m_view, [this] { requestJoin(); }));
    m_view->hide();
    layout->addWidget(m_view);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("serverShopsMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    m_message->hide();
    layout->addWidget(m_message);

    m_join = new QPushButton(tr("Ouvrir cette boutique"), this);
    m_join->setObjectName(QStringLiteral("joinShopButton"));
    m_join->setToolTip(tr("Ce poste garde une copie de la boutique choisie et l’ouvre"));
    m_join->hide();
    layout->addWidget(m_join, 0, Qt::AlignLeft);

    connect(m_join, &QPushButton::clicked, this, &ServerShopsPart::requestJoin);
    connect(m_view, &QTableView::doubleClicked, this, [this] { requestJoin(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ServerShopsPart::showPicked);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ServerShopsPart::showPicked);
}

void ServerShopsPart::setBusy(bool busy) {
    m_busy = busy;
    m_list->setEnabled(!busy);
    showPicked();
}

void ServerShopsPart::clear() {
    m_model->clear();
    m_view->hide();
    m_message->hide();
    emit resized();
}

void ServerShopsPart::showPicked() {
    const QModelIndex current = m_view->currentIndex();
    m_join->setEnabled(!m_busy && current.isValid() && m_model->joinable(current.row()));
}

QCoro::Task<> ServerShopsPart::list(QString server, QString password) {
    QPointer<ServerShopsPart> self(this);
    m_message->setText(tr("Lecture des boutiques du serveur…"));
    m_message->show();
    std::vector<ServerDirectory::Shop> shops;
    QSet<QString> here;
    QString failure;
    try {
        auto reading = readServerShops(server, password);
        shops = co_await std::move(reading);
        auto loading = loadBoutiques();
        const std::vector<Boutique> ours = co_await std::move(loading);
        for (const Boutique& shop : ours)
            here.insert(shop.id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_model->setShops(server, shops, here);
    const bool none = failure.isEmpty() && m_model->rowCount() == 0;
    m_view->setVisible(failure.isEmpty() && !none);
    m_join->setVisible(failure.isEmpty() && !none);
    if (!failure.isEmpty())
        m_message->setText(tr("❌ Les boutiques du serveur n’ont pas pu être lues : ") + failure);
    else if (none)
        m_message->setText(tr("Ce compte n’a encore aucune boutique sur ce serveur : le propriétaire lui en "
                              "donne une dans « Postes et droits »."));
    else if (m_model->joinableCount() == 0)
        m_message->setText(tr("Toutes les boutiques de ce serveur sont déjà sur ce poste."));
    else
        m_message->setText(tr("Choisissez la boutique à ouvrir sur ce poste, ou créez-en une nouvelle."));
    // The first shop this till does not have is picked: Enter opens it.
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->joinable(row)) {
            m_view->setCurrentIndex(m_model->index(row, 0));
            m_view->selectRow(row);
            break;
        }
    showPicked();
    if (m_view->isVisible())
        m_view->setFocus(Qt::OtherFocusReason);
    emit resized();
}

void ServerShopsPart::requestJoin() {
    if (m_busy)
        return;
    const QModelIndex current = m_view->currentIndex();
    if (const std::optional<Boutique> shop =
            current.isValid() ? m_model->joinable(current.row()) : std::nullopt)
        emit joinRequested(*shop);
}
