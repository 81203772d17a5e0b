#include "screens/company/ServerShopsOffer.h"

#include "core/RunDetached.h"
#include "store/ServerShops.h"
#include "store/ShopOperations.h"
#include "ui/RunShown.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

ServerShopsOffer::ServerShopsOffer(std::vector<Boutique> shops, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("serverShopsOffer"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 8);
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("joinAllServerShopsButton"));
    m_button->setToolTip(tr("Ce poste garde une copie de chacune et les montre ici"));
    layout->addWidget(m_button);
    layout->addStretch(1);
    hide();
    connect(m_button, &QPushButton::clicked, this, [this] { runDetached(joinAll()); });
    if (std::any_of(shops.begin(), shops.end(), [](const Boutique& b) { return b.isOnServer(); }))
        runDetached(look(std::move(shops)));
}

QCoro::Task<> ServerShopsOffer::look(std::vector<Boutique> shops) {
    QPointer<ServerShopsOffer> self(this);
    std::vector<Boutique> missing;
    try {
        auto reading = serverShopsNotHere(std::move(shops));
        missing = co_await std::move(reading);
    } catch (...) {
        co_return; // nothing offered: the view shows what this till has
    }
    if (!self || missing.empty())
        co_return;
    m_offered = std::move(missing);
    m_button->setText(m_offered.size() == 1
                          ? tr("Ajouter la boutique « %1 » du serveur").arg(m_offered.front().nom)
                          : tr("Ajouter les %1 boutiques du serveur").arg(m_offered.size()));
    show();
}

QCoro::Task<> ServerShopsOffer::joinAll() {
    QPointer<ServerShopsOffer> self(this);
    QPointer<QWidget> window = this->window();
    m_button->setEnabled(false);
    const std::vector<Boutique> offered = m_offered;
    std::vector<Boutique> added;
    QString failure;
    try {
        for (const Boutique& shop : offered) {
            auto joining = joinBoutique(shop);
            co_await std::move(joining);
            added.push_back(shop);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure.isEmpty())
        reportFailure(window,
                      tr("❌ Les boutiques du serveur n’ont pas toutes pu être ajoutées : ") + failure);
    if (!self)
        co_return;
    m_button->setEnabled(true);
    if (!added.empty()) {
        hide();
        emit joined(added);
    }
}
