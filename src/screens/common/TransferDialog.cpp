/*
 * Lets the user move stock of one label between two shops, and take the move back for a while
 * afterwards. Changing a shop or the quantity gives the form a new key, which goes with the
 * request, so pressing the button again after a failure repeats the same transfer. While the
 * request is awaited the form is locked and cannot be dismissed. The dialog may still be destroyed
 * meanwhile, so the coroutine works on copies and checks that it still exists before touching a
 * member. Undoing is static for the same reason: it runs after the dialog has closed.
 */
#include "screens/common/TransferDialog.h"

#include "core/Clock.h"
#include "core/RunDetached.h"
#include "ui/DialogParts.h"
#include "ui/RunShown.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>

#include <climits>

TransferDialog* TransferDialog::ask(QWidget* parent, const std::optional<QString>& label,
                                    std::vector<Boutique> shops, const QString& givingId,
                                    std::map<QString, std::int64_t> stocks) {
    // Both refusals come before anything is built, so a null result leaves no dialog behind.
    if (!label) {
        TransientMessage::show(parent, tr("Choisissez d'abord la ligne de l'article à transférer"));
        return nullptr;
    }
    if (shops.size() < 2) {
        TransientMessage::show(parent, tr("Il faut au moins deux boutiques pour transférer du stock"));
        return nullptr;
    }
    auto* dialog = new TransferDialog(parent, *label, std::move(shops), givingId, std::move(stocks));
    // Does not wait for the user, so the caller still has time to connect its signal and callbacks
    // to the dialog returned.
    dialog->open();
    return dialog;
}

TransferDialog::TransferDialog(QWidget* parent, QString label, std::vector<Boutique> shops,
                               const QString& givingId, std::map<QString, std::int64_t> stocks)
    : QDialog(parent), m_label(std::move(label)), m_shops(std::move(shops)), m_stocks(std::move(stocks)) {
    QVBoxLayout* layout = startDialog(this, QStringLiteral("transferDialog"), tr("Transférer"),
                                      tr("Transférer « %1 »").arg(m_label), 380);
    // The "&" marks the letter that, with Alt, moves to the field through the label's buddy. It is
    // removed from the accessible name, where it would be read as text.
    const auto caption = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        Theme::setLook(label, "caption");
        label->setBuddy(field);
        field->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        layout->addWidget(label);
        layout->addWidget(field);
    };
    m_giving = new QComboBox(this);
    m_giving->setObjectName(QStringLiteral("transferFrom"));
    m_receiving = new QComboBox(this);
    m_receiving->setObjectName(QStringLiteral("transferTo"));
    // The id travels with each entry, so two shops with the same name are still told apart.
    for (const Boutique& shop : m_shops) {
        m_giving->addItem(shop.nom, shop.id);
        m_receiving->addItem(shop.nom, shop.id);
    }
    // An empty or unknown id is found at -1, which becomes 0, the first shop. The receiving box
    // then takes index 1 if the giving one is at 0, and index 0 otherwise: giving at 2 proposes
    // receiving at 0.
    m_giving->setCurrentIndex(std::max(0, m_giving->findData(givingId)));
    // The first other shop.
    m_receiving->setCurrentIndex(m_giving->currentIndex() == 0 && m_shops.size() > 1 ? 1 : 0);
    caption(tr("&De la boutique"), m_giving);
    m_stock = new QLabel(this);
    m_stock->setObjectName(QStringLiteral("transferStock"));
    Theme::setLook(m_stock, "note");
    layout->addWidget(m_stock);
    caption(tr("&Vers la boutique"), m_receiving);
    m_quantity = new QSpinBox(this);
    m_quantity->setObjectName(QStringLiteral("transferQuantity"));
    m_quantity->setRange(1, INT_MAX);
    m_quantity->setGroupSeparatorShown(true);
    caption(tr("&Quantité"), m_quantity);
    auto* note = new QLabel(tr("Une vente à 0 dans la première boutique et un achat à 0 dans la seconde : "
                               "le stock passe de l'une à l'autre, sans montant."),
                            this);
    note->setWordWrap(true);
    Theme::setLook(note, "note");
    layout->addWidget(note);
    const DialogEnd end = addDialogEnd(this, layout, tr("Transférer"), QStringLiteral("transferConfirm"));
    m_error = end.error;
    // The coroutine runs detached and turns a failed transfer into a message in the dialog itself.
    connect(end.confirm, &QPushButton::clicked, this, [this] { runDetached(transfer()); });
    // Connected only now, after the boxes are filled and the stock and error labels exist: the
    // handlers use both labels, and filling the boxes would already have called them.
    connect(m_giving, &QComboBox::currentIndexChanged, this, [this] {
        showGiving();
        formChanged();
    });
    connect(m_receiving, &QComboBox::currentIndexChanged, this, &TransferDialog::formChanged);
    connect(m_quantity, &QSpinBox::valueChanged, this, &TransferDialog::formChanged);
    // Gives the untouched form its first key; without it, a transfer sent as proposed would carry
    // an empty one.
    formChanged();
    showGiving();
    m_quantity->setFocus();
    // The proposed quantity is selected, so the first digit typed replaces it.
    m_quantity->selectAll();
}

void TransferDialog::showGiving() {
    const auto known = m_stocks.find(m_giving->currentData().toString());
    // An unknown stock sets no ceiling, and also lifts the one left by the shop chosen before.
    if (known == m_stocks.end()) {
        m_stock->setText(tr("Stock de cette boutique inconnu ici."));
        m_quantity->setMaximum(INT_MAX);
        return;
    }
    // A stock of 12 caps the quantity at 12. A stock of 0 or -3 still leaves a maximum of 1, the
    // least the box accepts, so it is transfer() that refuses in that case.
    m_stock->setText(tr("En stock : %1").arg(QLocale().toString(static_cast<qlonglong>(known->second))));
    // Never more than the shop holds.
    m_quantity->setMaximum(static_cast<int>(std::clamp<std::int64_t>(known->second, 1, INT_MAX)));
}

void TransferDialog::formChanged() {
    // Another transfer: a key of its own. The same one asked again keeps its key.
    m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The message was about the form as it stood before the change.
    m_error->hide();
}

void TransferDialog::showError(const QString& text) {
    m_error->setText(text);
    m_error->show();
    adjustSize();
}

void TransferDialog::fixGiving() {
    // Remembered apart from the box's state, because setBusy(false) would otherwise make the box
    // usable again.
    m_givingFixed = true;
    m_giving->setEnabled(false);
}

void TransferDialog::setBusy(bool busy) {
    m_busy = busy;
    m_giving->setEnabled(!busy && !m_givingFixed);
    for (QWidget* field : std::initializer_list<QWidget*>{m_receiving, m_quantity})
        field->setEnabled(!busy);
    // Takes in every button inside the dialog, cancelling included, so a second click cannot send
    // the transfer twice.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setEnabled(!busy);
}

void TransferDialog::reject() {
    // Escape and the window's close button also come through here, so neither can dismiss the
    // dialog during the writing.
    if (!m_busy)
        QDialog::reject();
}

QString TransferDialog::doneText(const TransferOutcome& outcome, const Boutique& giving,
                                 const Boutique& receiving) {
    // Label and quantity are read from the purchase line that was written, not from the form.
    QString text = tr("✅ %1 « %2 » transférés de %3 à %4")
                       .arg(QLocale().toString(static_cast<qlonglong>(outcome.lines.purchase.line.quantite)),
                            outcome.lines.purchase.line.libelle, giving.nom, receiving.nom);
    // A shop whose line has still to reach its server is named, so its unchanged stock there does
    // not surprise.
    for (const Boutique& shop : outcome.waiting)
        text += tr(" · la ligne de %1 part vers son serveur depuis ce poste").arg(shop.nom);
    return text;
}

QCoro::Task<> TransferDialog::undo(QPointer<QWidget> window, TransferOutcome done, Boutique giving,
                                   Boutique receiving, std::function<void(const QString& shopId)> whenSent,
                                   std::function<void(const Boutique&, const Boutique&)> whenUndone) {
    const QString label = done.lines.purchase.line.libelle;
    const std::int64_t quantity = done.lines.purchase.line.quantite;
    try {
        // The shops are swapped: 5 moved from A to B go back as 5 from B to A. The new key makes
        // this a transfer of its own, not a repeat of the one being undone.
        auto writing = transferStock(receiving, giving, label, quantity, Clock::current().now(),
                                     QUuid::createUuid().toString(QUuid::WithoutBraces), whenSent);
        co_await std::move(writing);
    } catch (...) {
        // A failed undo stops here; the callback is not called, since no stock has moved back.
        reportFailure(window, tr("❌ Transfert non annulé : %1").arg(errorText(std::current_exception())));
        co_return;
    }
    if (window)
        TransientMessage::show(
            window, tr("↩️ Transfert annulé : %1 « %2 » rendus à %3")
                        .arg(QLocale().toString(static_cast<qlonglong>(quantity)), label, giving.nom));
    // Called even if the window has gone, as the stocks have changed all the same.
    if (whenUndone)
        whenUndone(giving, receiving);
}

QCoro::Task<> TransferDialog::transfer() {
    const Boutique* giving = nullptr;
    const Boutique* receiving = nullptr;
    for (const Boutique& shop : m_shops) {
        if (shop.id == m_giving->currentData().toString())
            giving = &shop;
        if (shop.id == m_receiving->currentData().toString())
            receiving = &shop;
    }
    if (!giving || !receiving)
        co_return;
    // Copies, because the pointers lead into the dialog's own list, which goes with it if it is
    // destroyed during the await.
    const Boutique from = *giving, to = *receiving;
    const auto known = m_stocks.find(from.id);
    // Needed besides the box's maximum: with a stock of 0 the box still holds 1, and 1 > 0 is
    // refused here before anything is sent.
    if (known != m_stocks.end() && m_quantity->value() > known->second) {
        showError(tr("« %1 » n'a que %2 « %3 » à transférer.")
                      .arg(from.nom, QLocale().toString(static_cast<qlonglong>(known->second)), m_label));
        co_return;
    }
    QPointer<TransferDialog> self(this);
    // Locking the fields also keeps the key steady until the answer comes.
    setBusy(true);
    try {
        auto writing =
            transferStock(from, to, m_label, m_quantity->value(), Clock::current().now(), m_key, m_whenSent);
        const TransferOutcome outcome = co_await std::move(writing);
        if (!self)
            co_return;
        setBusy(false);
        // "Annuler" for a while: a transfer made by mistake goes back in one step.
        QPointer<QWidget> window = parentWidget();
        // The action may be clicked long after the dialog has closed, so it carries copies of the
        // outcome, shops and callbacks, and a guarded pointer to the window.
        TransientMessage::showWithAction(
            parentWidget(), doneText(outcome, from, to), tr("Annuler", "undo the transfer"),
            [window, outcome, from, to, whenSent = m_whenSent, whenUndone = m_whenUndone] {
                runDetached(undo(window, outcome, from, to, whenSent, whenUndone));
            });
        // Sent while the dialog is still open, before accept() ends it.
        emit transferred(outcome, from, to);
        accept();
    } catch (...) {
        const QString reason = errorText(std::current_exception());
        if (!self)
            co_return;
        // Unlocking changes no value, so the key stays and the next click asks for the same
        // transfer.
        setBusy(false);
        showError(tr("❌ Transfert non fait : %1").arg(reason));
    }
}
