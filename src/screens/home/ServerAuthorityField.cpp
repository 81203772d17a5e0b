#include "screens/home/ServerAuthorityField.h"

#include "core/Paths.h"
#include "db/DatabaseWorker.h"
#include "db/ServerAuthority.h"
#include "ui/Pickers.h"
#include "ui/Theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ServerAuthorityField::ServerAuthorityField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("authorityPart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(tr("Autorité de certification du serveur (facultatif)"), this);
    Theme::setLook(caption, "caption");
    auto* button = new QPushButton(tr("Choisir un fichier…"), this);
    button->setObjectName(QStringLiteral("authorityButton"));
    button->setAccessibleName(caption->text());
    button->setFlat(true);
    caption->setBuddy(button);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("authorityNote"));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    Theme::setLook(m_note, "note");
    layout->addWidget(caption);
    layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addWidget(m_note);
    connect(button, &QPushButton::clicked, this, &ServerAuthorityField::choose);
    showNote();
}

void ServerAuthorityField::setServer(const std::optional<QString>& server) {
    m_server = server;
    showNote();
}

void ServerAuthorityField::choose() {
    const std::optional<QString> picked = FilePicker::current().pickFile(
        window(), {QStringLiteral("crt"), QStringLiteral("pem"), QStringLiteral("cer")}, QString());
    if (!picked)
        return;
    m_chosen = *picked;
    showNote();
}

void ServerAuthorityField::showNote() {
    if (!m_chosen.isEmpty()) {
        m_note->setText(tr("« %1 » sera gardé pour ce serveur à l’enregistrement ou au test de la connexion.")
                            .arg(QFileInfo(m_chosen).fileName()));
        return;
    }
    if (!m_server || !ServerAuthority::overNetwork(*m_server)) {
        m_note->setText(
            tr("Pour un serveur d’une autre machine : la liaison est alors chiffrée et le serveur "
               "prouve qui il est par un certificat que cette autorité a signé."));
        return;
    }
    const QString kept = ServerAuthority::kept(*m_server);
    m_note->setText(kept.isEmpty()
                        ? tr("Aucune n’est gardée pour ce serveur : choisissez le fichier .crt que "
                             "son administrateur vous donne.")
                        : tr("Gardée pour ce serveur : %1").arg(Paths::shown(kept)));
}

QCoro::Task<> ServerAuthorityField::keep(QString server) {
    if (m_chosen.isEmpty())
        co_return;
    QPointer<ServerAuthorityField> self(this);
    const QString chosen = m_chosen;
    // On the server worker, before anything it connects with: the file is read there.
    auto storing = ServerWorker::instance().run([server, chosen] { ServerAuthority::store(server, chosen); });
    co_await std::move(storing);
    if (!self)
        co_return;
    if (m_chosen == chosen)
        m_chosen.clear();
    showNote();
}
