#include "screens/server/NewAccountDialog.h"

#include "core/RunDetached.h"
#include "db/ServerAccounts.h"
#include "ui/DialogParts.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NewAccountDialog::NewAccountDialog(QWidget* parent, Make make) : QDialog(parent), m_make(std::move(make)) {
    QVBoxLayout* layout = startDialog(this, QStringLiteral("newAccountDialog"), tr("Nouveau compte"),
                                      tr("Nouveau compte de caisse"), 380);
    const auto field = [&](const QString& caption, const QString& objectName, bool secret) {
        auto* label = new QLabel(caption, this);
        Theme::setLook(label, "caption");
        auto* edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
        connect(edit, &QLineEdit::textEdited, this, [this] { m_error->hide(); });
        return edit;
    };
    m_name = field(tr("&Nom du compte"), QStringLiteral("accountNameField"), false);
    m_name->setPlaceholderText(tr("caisse_nord"));
    m_password = field(tr("&Mot de passe"), QStringLiteral("accountPasswordField"), true);
    m_again = field(tr("Mot de passe, &encore"), QStringLiteral("accountPasswordAgainField"), true);
    auto* note = new QLabel(tr("Le poste de caisse se connecte avec ce nom et ce mot de passe (« user=… » de "
                               "sa connexion). Le mot de passe est chiffré sur ce poste : il ne part jamais "
                               "en clair vers le serveur."),
                            this);
    note->setWordWrap(true);
    Theme::setLook(note, "note");
    layout->addWidget(note);
    const DialogEnd end =
        addDialogEnd(this, layout, tr("Créer le compte"), QStringLiteral("createAccountButton"));
    m_error = end.error;
    connect(end.confirm, &QPushButton::clicked, this, [this] { runDetached(create()); });
    m_name->setFocus();
}

void NewAccountDialog::showError(const QString& text) {
    m_error->setText(text);
    m_error->show();
    adjustSize();
}

void NewAccountDialog::setBusy(bool busy) {
    m_busy = busy;
    for (QWidget* widget : findChildren<QLineEdit*>())
        widget->setEnabled(!busy);
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(!busy);
}

void NewAccountDialog::reject() {
    if (!m_busy)
        QDialog::reject();
}

QCoro::Task<> NewAccountDialog::create() {
    if (m_busy)
        co_return;
    const QString name = m_name->text().trimmed(), password = m_password->text();
    if (const QString refusal = ServerAccounts::nameRefusal(name); !refusal.isEmpty()) {
        showError(refusal);
        m_name->setFocus();
        co_return;
    }
    if (const QString refusal = ServerAccounts::passwordRefusal(password); !refusal.isEmpty()) {
        showError(refusal);
        m_password->setFocus();
        co_return;
    }
    if (password != m_again->text()) {
        showError(tr("Les deux mots de passe ne sont pas les mêmes."));
        m_again->setFocus();
        co_return;
    }
    QPointer<NewAccountDialog> self(this);
    setBusy(true);
    QString failure;
    try {
        auto making = m_make(name, password);
        co_await std::move(making);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        showError(tr("Compte non créé : %1").arg(failure));
        co_return;
    }
    accept();
}
