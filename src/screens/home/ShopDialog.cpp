#include "screens/home/ShopDialog.h"

#include "app/RunDetached.h"
#include "store/ShopOperations.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ShopDialog::ShopDialog(QWidget* parent, const QString& title, const QString& nameLabel,
                       const QString& townLabel, const QString& confirmText)
    : QDialog(parent) {
    setObjectName(QStringLiteral("shopDialog"));
    setWindowTitle(title);
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(heading);
    auto field = [&](const QString& objectName, const QString& label) {
        auto* caption = new QLabel(label, this);
        caption->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setAccessibleName(label);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid #9E9E9E;"
                                           " padding: 6px 0; background: transparent; }"
                                           " QLineEdit:focus { border-bottom: 2px solid #2196F3; }"));
        caption->setBuddy(edit);
        layout->addWidget(caption);
        layout->addWidget(edit);
        return edit;
    };
    m_name = field(QStringLiteral("nameEdit"), nameLabel);
    m_town = field(QStringLiteral("townEdit"), townLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    auto* confirm = new QPushButton(confirmText, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setProperty("raised", true);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this] { runDetached(m_editing ? save() : create()); });
}

ShopDialog* ShopDialog::newShop(QWidget* parent) {
    return new ShopDialog(parent, QStringLiteral("Nouvelle boutique"), QStringLiteral("Nom de la boutique"),
                          QStringLiteral("Ville"), QStringLiteral("Créer"));
}

ShopDialog* ShopDialog::editShop(QWidget* parent, const Boutique& shop) {
    auto* dialog = new ShopDialog(parent, QStringLiteral("Modifier la boutique"), QStringLiteral("Nom"),
                                  QStringLiteral("Ville"), QStringLiteral("Enregistrer"));
    dialog->m_editing = shop;
    dialog->m_name->setText(shop.nom);
    dialog->m_town->setText(shop.ville);
    return dialog;
}

QCoro::Task<> ShopDialog::create() {
    const QString name = m_name->text();
    if (name.trimmed().isEmpty())
        co_return; // the dialog stays open, nothing is said
    QPointer<ShopDialog> self(this);
    const QString town = m_town->text();
    const Boutique shop = co_await addBoutique(name, town);
    if (!self)
        co_return;
    m_result = shop;
    emit shopReady(shop);
    accept();
}

QCoro::Task<> ShopDialog::save() {
    QPointer<ShopDialog> self(this);
    Boutique shop = *m_editing;
    shop.nom = m_name->text();
    shop.ville = m_town->text();
    co_await updateBoutique(shop);
    if (!self)
        co_return;
    m_result = shop;
    emit shopReady(shop);
    accept();
}
