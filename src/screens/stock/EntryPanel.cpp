#include "screens/stock/EntryPanel.h"

#include "core/Clock.h"
#include "core/RunDetached.h"
#include "model/AmountFormat.h"
#include "model/LabelFolding.h"
#include "model/LocalDateTime.h"
#include "model/NumberReading.h"
#include "store/StockLines.h"
#include "ui/ActionButton.h"
#include "ui/OutlinedField.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

EntryPanel::EntryPanel(const ArticleListParams& params, std::shared_ptr<StockLines> lines,
                       std::shared_ptr<StockList> list, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_list(std::move(list)), m_typeCode(params.typeCode),
      m_addTitle(params.formTitle), m_currentLine(blankArticle()) {
    setObjectName(QStringLiteral("entryPanel"));
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    m_title = new QLabel(params.formTitle, this);
    m_title->setObjectName(QStringLiteral("formTitle"));
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);
    layout->addSpacing(10);

    auto field = [&](const char* objectName, const QString& caption) {
        auto* f = new OutlinedField(caption, this);
        f->setObjectName(QString::fromLatin1(objectName));
        f->edit()->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Edit"));
        layout->addWidget(f);
        return f;
    };
    m_label = field("labelField", tr(kLabelCaption));
    m_quantity = field("quantityField", tr("Quantité"));
    m_minimum = field("minimumField", tr("Quantité Minimale"));
    m_minimum->setVisible(m_typeCode == EntryLine);
    m_price = field("priceField", tr("Prix unitaire"));
    // The day of a new line: today, or an earlier day for a delivery entered late. A changed line
    // takes the day of the change, so the field is only there for a new one.
    m_date = field("dateField", tr("Date"));
    m_date->edit()->setPlaceholderText(tr("jj/mm/aaaa"));
    m_date->edit()->installEventFilter(this);
    auto* calendar = m_date->edit()->addAction(Theme::icon(Theme::Icon::calendar, Theme::grey),
                                               QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("pickLineDate"));
    calendar->setToolTip(tr("Choisir dans le calendrier (F4)"));
    connect(calendar, &QAction::triggered, this, &EntryPanel::pickLineDate);
    connect(m_date->edit(), &QLineEdit::textEdited, this, [this] { m_dateChosen = true; });
    resetDate();

    m_amount = new QLabel(tr("Montant: "), this);
    m_amount->setObjectName(QStringLiteral("amountLabel"));
    layout->addWidget(m_amount);
    m_stockAfter = new QLabel(this);
    m_stockAfter->setObjectName(QStringLiteral("stockAfterLabel"));
    m_stockAfter->setVisible(false);
    layout->addWidget(m_stockAfter);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancel = new ActionButton(tr("Annuler"), Theme::red, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = new ActionButton(tr("Enregistrer"), Theme::blue, this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    // A message at the bottom of the window goes above the buttons, never over them.
    TransientMessage::keepClear(m_cancel);
    TransientMessage::keepClear(m_save);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    layout->addStretch();

    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price, m_date})
        connect(f->edit(), &QLineEdit::returnPressed, m_save, &QPushButton::click);
    // Typing a label proposes the shop's labels, of every kind of line; picking one puts its exact
    // spelling.
    m_shopLabels = m_lines->labels();
    m_proposals = new QStringListModel(this);
    m_completer = new QCompleter(m_proposals, this);
    m_completer->setObjectName(QStringLiteral("labelCompleter"));
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_label->edit());
    connect(m_completer, QOverload<const QString&>::of(&QCompleter::activated), m_label->edit(),
            &QLineEdit::setText);
    connect(m_label->edit(), &QLineEdit::textEdited, this, &EntryPanel::proposeLabels);
    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price, m_date})
        connect(f->edit(), &QLineEdit::textEdited, this, [this] { m_saveKey.clear(); }); // another save
    // The stock after this line follows the label (read once typing pauses) and the quantity.
    m_labelStockTimer = new QTimer(this);
    m_labelStockTimer->setSingleShot(true);
    m_labelStockTimer->setInterval(150);
    connect(m_labelStockTimer, &QTimer::timeout, this, [this] { runDetached(refreshLabelStock()); });
    connect(m_label->edit(), &QLineEdit::textChanged, this, [this] {
        m_labelStockKnown = false;
        updateStockAfter();
        proposePrice();
    });
    connect(m_quantity->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateStockAfter);
    connect(m_quantity->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateAmount);
    connect(m_price->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateAmount);
    connect(m_price->edit(), &QLineEdit::textEdited, this, [this] { m_priceProposed = false; });
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(saveLine()); });
    connect(m_cancel, &QPushButton::clicked, this, &EntryPanel::cancelEdit);
    refreshMode();
}

void EntryPanel::resetDate() {
    m_date->setText(LocalDateTime::dayText(Clock::current().now().date()));
    m_dateChosen = false;
}

std::optional<QDate> EntryPanel::lineDay() const {
    if (!m_dateChosen)
        return isModifying() ? m_currentLine.date.date() : Clock::current().now().date();
    const QString text = m_date->text().trimmed();
    for (const char* format : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}) {
        const QDate day = QDate::fromString(text, QLatin1String(format));
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

void EntryPanel::pickLineDate() {
    const QDate today = Clock::current().now().date();
    const QDate shown = lineDay().value_or(today);
    const auto day = DatePicker::current().pickDate(this, tr("Date de la ligne"), std::min(shown, today),
                                                    LocalDateTime::firstLineDay(), today);
    m_date->edit()->setFocus(Qt::OtherFocusReason);
    if (!day)
        return;
    m_date->setText(day->toString(QStringLiteral("dd/MM/yyyy")));
    m_dateChosen = *day != (isModifying() ? m_currentLine.date.date() : today);
    m_saveKey.clear(); // another line than the one a failed save tried
}

bool EntryPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_date->edit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier)) {
            pickLineDate();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EntryPanel::refreshMode() {
    m_cancel->setVisible(isModifying());
    const QString text = isModifying() ? tr("Modifier") : tr("Enregistrer");
    m_save->setText(text);
    m_save->setAccessibleName(text);
    // While changing a line, the title says which; a long label is cut to the panel's width.
    const QString title = isModifying() ? tr("Modifier « %1 »").arg(m_currentLine.libelle) : m_addTitle;
    m_title->setText(m_title->fontMetrics().elidedText(title, Qt::ElideMiddle, width() - 20));
    m_title->setToolTip(isModifying() ? title : QString());
    emit modeChanged();
}

void EntryPanel::focusLabel() {
    m_label->setFocus(Qt::OtherFocusReason);
}

QWidget* EntryPanel::labelEdit() const {
    return m_label->edit();
}

bool EntryPanel::isProposing() const {
    return m_completer->popup()->isVisible();
}

void EntryPanel::hideProposals() {
    m_completer->popup()->hide();
}

void EntryPanel::updateAmount() {
    const double amount = static_cast<double>(readQuantity(m_quantity->text()).value_or(0)) *
                          readPrice(m_price->text()).value_or(0.0);
    m_amountText = formatAmount(amount);
    m_amount->setText(tr("Montant: ") + m_amountText);
}

void EntryPanel::proposeLabels(const QString& typed) {
    const QStringList proposals = m_shopLabels->startingWith(typed, kMaxProposals);
    m_proposals->setStringList(proposals);
    if (proposals.isEmpty())
        m_completer->popup()->hide();
    else
        m_completer->complete();
}

QString EntryPanel::stockAfterText() const {
    return m_stockAfter->isVisible() ? m_stockAfter->text() : QString();
}

QCoro::Task<> EntryPanel::refreshLabelStock() {
    QPointer<EntryPanel> self(this);
    const QString label = m_label->text().trimmed();
    const std::uint64_t request = ++m_labelStockRequest;
    std::optional<Article> stock;
    if (!label.isEmpty()) {
        try {
            auto reading = m_lines->labelStock(label);
            stock = co_await std::move(reading);
        } catch (...) {
            co_return; // nothing shown: the save says what is wrong, if anything
        }
    }
    if (!self || request != m_labelStockRequest)
        co_return; // typed on meanwhile
    m_labelStock = std::move(stock);
    m_labelStockOf = label;
    m_labelStockKnown = true;
    updateStockAfter();
    proposePrice();
}

void EntryPanel::proposePrice() {
    if (isModifying() || m_typeCode == EntryLine || (!m_price->text().isEmpty() && !m_priceProposed))
        return;
    // From the list in memory as the label is typed; a sale of a label not sold yet takes the price
    // "Articles" gives it once the label's stock is read (a sale reads it for the stock after).
    const QString label = m_label->text().trimmed();
    const bool stockRead = m_labelStockKnown && m_labelStockOf == label && m_labelStock;
    std::optional<double> price =
        m_list ? m_list->newestPriceOf(stockRead ? m_labelStock->libelle : label) : std::nullopt;
    if (!price && stockRead && m_labelStock->prix != 0.0)
        price = m_labelStock->prix;
    m_price->setText(price ? priceFieldText(*price) : QString());
    m_priceProposed = price.has_value();
}

void EntryPanel::updateStockAfter() {
    const std::optional<std::int64_t> quantity = readQuantity(m_quantity->text());
    const QString label = m_label->text().trimmed();
    // Sales take from the stock, and so do purchases of a negative quantity (goods sent back).
    const bool takes = m_typeCode == SaleLine || (m_typeCode == PurchaseLine && quantity.value_or(0) < 0);
    // The label's stock is read only where it is shown, once typing pauses.
    if (takes && !label.isEmpty() && (!m_labelStockKnown || m_labelStockOf != label) &&
        !m_labelStockTimer->isActive())
        m_labelStockTimer->start();
    // Only once a quantity is typed: an empty field would read 0 and say the stock as it is.
    const bool shown = takes && quantity && !m_quantity->text().trimmed().isEmpty() && !label.isEmpty() &&
                       m_labelStockKnown && m_labelStockOf == label &&
                       !(m_labelStock && isOverflowingSum(m_labelStock->quantite));
    m_stockAfter->setVisible(shown);
    if (!shown)
        return;
    // A line being changed already counts in its label's stock: its former quantity goes first.
    std::int64_t before = m_labelStock ? m_labelStock->quantite : 0;
    std::int64_t after = 0;
    if ((isModifying() && m_currentLine.libelle == label &&
         __builtin_sub_overflow(before, m_currentLine.quantite, &before)) ||
        __builtin_add_overflow(before, m_typeCode == SaleLine ? -*quantity : *quantity, &after)) {
        m_stockAfter->setVisible(false); // past the 64-bit range: "Articles" says so
        return;
    }
    const std::int64_t minimum = m_labelStock ? m_labelStock->quantite_minimale : 0;
    m_stockAfter->setText(tr("Stock après : ") + QString::number(after));
    // At or below the label's minimum, or below zero: in red. Nothing is refused for it (a shop may
    // sell before it records its stock).
    const bool low = after < 0 || after <= minimum;
    if (m_stockAfter->property("critical").toBool() != low) {
        m_stockAfter->setProperty("critical", low);
        m_stockAfter->style()->unpolish(m_stockAfter); // the style sheet's red follows the property
        m_stockAfter->style()->polish(m_stockAfter);
    }
}

QCoro::Task<std::optional<QString>> EntryPanel::checkNewLabel(QString label) {
    QPointer<EntryPanel> self(this);
    // The shop's labels are read when the form opens: a save pressed before waits for them. A form
    // closed meanwhile (the user left the shop) cannot ask: its line is saved as typed, not lost.
    if (m_shopLabels->state() == ShopLabels::State::NotLoaded) {
        const std::shared_ptr<const ShopLabels> labels = m_shopLabels;
        const ShopLabels::Settled settling = labels->settled();
        co_await settling;
        if (!self)
            co_return label;
    }
    if (m_shopLabels->state() != ShopLabels::State::Loaded || m_shopLabels->contains(label) ||
        m_acceptedNewLabels.contains(label) || (isModifying() && m_currentLine.libelle == label))
        co_return label;
    const QStringList others = m_shopLabels->otherSpellings(label);
    if (!others.isEmpty()) {
        // Another spelling of an article the shop holds: the shop's spelling is the default.
        QStringList choices;
        for (const QString& other : others)
            choices << tr("Utiliser « %1 »").arg(other);
        choices << tr("Garder « %1 »").arg(label);
        const std::optional<int> choice = Confirmation::current().choose(
            this, tr("Libellé"),
            tr("« %1 » existe déjà dans cette boutique sous une autre écriture : « %2 ».")
                .arg(label, others.join(QStringLiteral(" », « "))),
            choices);
        if (!self || !choice)
            co_return std::nullopt;
        if (*choice < others.size()) {
            m_label->setText(others[*choice]);
            co_return others[*choice];
        }
        m_acceptedNewLabels << label;
        co_return label;
    }
    if (m_typeCode != EntryLine) {
        const bool add = Confirmation::current().confirm(
            this, tr("Nouvel article"),
            tr("« %1 » n'existe pas encore dans cette boutique. L'ajouter ?").arg(label), tr("&Ajouter"));
        if (!self || !add)
            co_return std::nullopt;
        m_acceptedNewLabels << label;
    }
    co_return label;
}

QCoro::Task<> EntryPanel::saveLine() {
    if (m_saving)
        co_return; // a second press while the first save runs records nothing twice
    QPointer<EntryPanel> self(this);
    QString label = m_label->text().trimmed();
    if (label.isEmpty()) {
        m_label->showWarning(tr(kLabelRequired), kWarningMs);
        emit saveRefused();
        co_return;
    }
    const std::optional<std::int64_t> quantity = readQuantity(m_quantity->text());
    const std::optional<std::int64_t> minimum = readQuantity(m_minimum->text());
    const std::optional<double> price = readPrice(m_price->text());
    const LocalDateTime now = Clock::current().now();
    // A changed line keeps its moment unless another day is typed: a sale corrected today still
    // happened on its own day.
    const bool keepsItsDate = isModifying() && !m_dateChosen;
    const std::optional<QDate> day = lineDay();
    const bool dayValid =
        day && (keepsItsDate || (*day <= now.date() && *day >= LocalDateTime::firstLineDay()));
    if (!quantity || !minimum || !price || !dayValid) {
        for (auto [field, valid] :
             {std::pair{m_quantity, quantity.has_value()}, std::pair{m_minimum, minimum.has_value()},
              std::pair{m_price, price.has_value()}})
            if (!valid) {
                // A price that reads two ways says how to write each.
                const QString hint = field == m_price ? ambiguousPriceHint(field->text()) : QString();
                field->showWarning(hint.isEmpty() ? tr(kInvalidNumber) : hint, kWarningMs);
            }
        if (!dayValid)
            m_date->showWarning(
                !day ? tr(kInvalidDate)
                : *day < LocalDateTime::firstLineDay()
                    ? tr(kEarlyDate).arg(LocalDateTime::dayText(LocalDateTime::firstLineDay()))
                    : tr(kFutureDate),
                kWarningMs);
        emit saveRefused();
        co_return;
    }
    Article line = blankArticle();
    line.libelle = label;
    line.quantite = m_typeCode == SaleLine ? -*quantity : *quantity;
    line.prix = *price;
    // A line of an earlier day takes that day at the time it is entered, so that the day's lines
    // keep the order they were typed in.
    line.date = keepsItsDate         ? m_currentLine.date
                : isModifying()      ? m_currentLine.date.onDay(*day)
                : *day == now.date() ? now
                                     : now.onDay(*day);
    line.quantite_minimale = *minimum;
    const bool modifying = isModifying();
    if (modifying) {
        line.id = m_currentLine.id;
        line.type = m_currentLine.type;
    } else {
        line.type = m_typeCode;
        // A save tried again after a failure, fields unchanged, is the same save: on a server
        // shop, it is stored once even if the first one reached the server.
        if (m_saveKey.isEmpty())
            m_saveKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    const QString saveKey = m_saveKey;
    // One save at a time, questions included: the button stays off until this one is over, so a
    // second Enter records nothing twice.
    m_saving = true;
    m_save->setEnabled(false);
    std::shared_ptr<StockLines> lines = m_lines;
    auto checking = checkNewLabel(label);
    const std::optional<QString> checked = co_await std::move(checking);
    if (!checked) {
        if (self) {
            m_saving = false;
            m_save->setEnabled(true);
            focusLabel();
            emit saveRefused();
        }
        co_return;
    }
    // From here on the line is written even if the form goes away meanwhile (the user left).
    line.libelle = *checked;
    std::optional<Article> stored;
    QString failure;
    bool labelTaken = false;
    try {
        if (modifying) {
            auto updating = lines->update(std::move(line));
            stored = co_await std::move(updating);
        } else {
            auto inserting = lines->insert(std::move(line), saveKey);
            stored = co_await std::move(inserting);
        }
    } catch (const LabelTakenError&) {
        labelTaken = true; // checked where the line is written, against what the shop holds
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    if (labelTaken) {
        m_label->showWarning(QCoreApplication::translate("ArticleQueries", LabelTakenError::kText),
                             kWarningMs);
        emit saveRefused();
        co_return;
    }
    if (!failure.isEmpty()) {
        // Nothing typed is lost: the fields keep their text for another try.
        reportFailure(this, tr("❌ Échec de l'enregistrement : ") + failure);
        emit saveRefused();
        co_return;
    }
    if (!stored->id) {
        // The same save reached the server before (its answer lost), and its line was deleted
        // since: nothing is written again. The fields stay; saving them again makes a new line.
        m_saveKey.clear();
        TransientMessage::show(this,
                               tr("Cette ligne avait déjà été enregistrée, puis supprimée depuis : elle "
                                  "n’est pas écrite une seconde fois. Enregistrez encore pour l’ajouter "
                                  "comme une nouvelle ligne."),
                               kWarningMs);
        emit saveRefused();
        co_return;
    }
    // Saved: the panel is ready for the next line, in add mode.
    m_saveKey.clear();
    m_currentLine = blankArticle();
    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price})
        f->clear();
    m_priceProposed = false;
    resetDate();
    refreshMode();
    focusLabel();
    emit saved(*stored);
}

void EntryPanel::cancelEdit() {
    m_saveKey.clear();
    m_currentLine = blankArticle();
    m_label->clear();
    m_quantity->clear();
    m_minimum->clear();
    m_price->clear();
    m_priceProposed = false;
    resetDate();
    refreshMode();
    focusLabel();
}

void EntryPanel::editLine(const Article& line) {
    m_saveKey.clear();
    m_currentLine = line;
    m_label->setText(line.libelle);
    // The quantity as the list shows it (a sale's negated, a return keeps its sign), so that a
    // line saved unchanged is stored as it was.
    m_quantity->setText(QString::number(shownQuantity(line.quantite, line.type == SaleLine)));
    m_minimum->setText(QString::number(line.quantite_minimale));
    m_price->setText(priceFieldText(line.prix));
    m_priceProposed = false;
    m_date->setText(LocalDateTime::dayText(line.date.date()));
    m_dateChosen = false; // the line's own day, kept unless another is typed
    refreshMode();
    focusLabel();
}
