#include "screens/home/ServerShopsDialog.h"

#include "core/RunDetached.h"
#include "screens/home/ServerShopsModel.h"
#include "store/ServerShops.h"
#include "store/ShopOperations.h"
#include "ui/DialogParts.h"
#include "ui/ReadOnlyTable.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace {
constexpr int kRowHeight = 32;

// Enter on a row of the list opens that shop.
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

ServerShopsDialog::ServerShopsDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* layout = startDialog(this, QStringLiteral("serverShopsDialog"), tr("Boutiques du serveur"),
                                      tr("Boutiques du serveur"), 560);
    m_message = new QLabel(tr("Lecture des boutiques du serveur…"), this);
    m_message->setObjectName(QStringLiteral("serverShopsMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_message);

    m_model = new ServerShopsModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("serverShopsView"));
    m_view->setAccessibleName(tr("Boutiques du serveur"));
    m_view->setModel(m_model);
    makeReadOnlyTable(m_view, kRowHeight);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ServerShopsModel::Name, QHeaderView::Stretch);
    // Six rows show at once; more scroll.
    m_view->setMinimumHeight(header->sizeHint().height() + kRowHeight * 3 + 2);
    m_view->setMaximumHeight(header->sizeHint().height() + kRowHeight * 6 + 2);
    m_view->installEventFilter(new EnterJoins(m_view, [this] { requestJoin(); }));
    m_view->hide();
    layout->addWidget(m_view);

    const DialogEnd end =
        addDialogEnd(this, layout, tr("Ouvrir cette boutique"), QStringLiteral("joinShopButton"));
    m_error = end.error;
    m_join = end.confirm;
    m_join->setToolTip(tr("Ce poste garde une copie de la boutique choisie et l’ouvre"));
    m_join->setEnabled(false);
    // Enter belongs to the list (its row), not to a default button.
    m_join->setDefault(false);
    m_join->setAutoDefault(false);
    connect(m_join, &QPushButton::clicked, this, &ServerShopsDialog::requestJoin);
    connect(m_view, &QTableView::doubleClicked, this, [this] { requestJoin(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &ServerShopsDialog::showPicked);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ServerShopsDialog::showPicked);
}

void ServerShopsDialog::reject() {
    if (!m_busy)
        QDialog::reject();
}

void ServerShopsDialog::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(!busy);
    showPicked();
}

void ServerShopsDialog::showError(const QString& text) {
    m_error->setText(text);
    m_error->show();
    adjustSize();
}

void ServerShopsDialog::showPicked() {
    const QModelIndex current = m_view->currentIndex();
    m_join->setEnabled(!m_busy && current.isValid() && m_model->joinable(current.row()));
}

QCoro::Task<> ServerShopsDialog::list(QString server, QString password) {
    QPointer<ServerShopsDialog> self(this);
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
    m_model->setShops(server, failure.isEmpty() ? shops : std::vector<ServerDirectory::Shop>{}, here);
    const bool none = failure.isEmpty() && m_model->rowCount() == 0;
    m_view->setVisible(failure.isEmpty() && !none);
    if (!failure.isEmpty())
        m_message->setText(tr("❌ Les boutiques du serveur n’ont pas pu être lues : ") + failure);
    else if (none)
        m_message->setText(tr("Ce compte n’a encore aucune boutique sur ce serveur : le propriétaire lui en "
                              "donne une dans « Postes et droits »."));
    else if (m_model->joinableCount() == 0)
        m_message->setText(tr("Toutes les boutiques de ce serveur sont déjà sur ce poste."));
    else
        m_message->setText(
            tr("Choisissez la boutique à ouvrir sur ce poste : il en garde une copie, tenue avec celles des "
               "autres postes."));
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
    adjustSize();
}

void ServerShopsDialog::requestJoin() {
    if (m_busy)
        return;
    const QModelIndex current = m_view->currentIndex();
    if (const std::optional<Boutique> shop =
            current.isValid() ? m_model->joinable(current.row()) : std::nullopt)
        emit joinRequested(*shop);
}
