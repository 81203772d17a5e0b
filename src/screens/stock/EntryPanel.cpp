#include "screens/stock/EntryPanel.h"

#include "core/Clock.h"
#include "core/RunDetached.h"
#include "model/AmountFormat.h"
#include "model/LabelFolding.h"
#include "model/NumberReading.h"
#include "store/StockLines.h"
#include "ui/ActionButton.h"
#include "ui/OutlinedField.h"
#include "ui/RunShown.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStringListModel>
#include <QUuid>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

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
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    layout->addWidget(m_title);
    layout->addSpacing(10);

    auto field = [&](const char* objectName, const QString& caption) {
        auto* f = new OutlinedField(caption, this);
        f->setObjectName(QString::fromLatin1(objectName));
        f->edit()->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Edit"));
        layout->addWidget(f);
        return f;
    };
    m_label = field("labelField", QString::fromUtf8(kLabelCaption));
    m_quantity = field("quantityField", QStringLiteral("Quantité"));
    m_minimum = field("minimumField", QStringLiteral("Quantité Minimale"));
    m_minimum->setVisible(m_typeCode == EntryLine);
    m_price = field("priceField", QStringLiteral("Prix unitaire"));

    m_amount = new QLabel(QStringLiteral("Montant: "), this);
    m_amount->setObjectName(QStringLiteral("amountLabel"));
    m_amount->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    layout->addWidget(m_amount);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_cancel = new ActionButton(QStringLiteral("Annuler"), Theme::red, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = new ActionButton(QStringLiteral("Enregistrer"), Theme::blue, this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    // A message at the bottom of the window goes above the buttons, never over them.
    TransientMessage::keepClear(m_cancel);
    TransientMessage::keepClear(m_save);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    layout->addStretch();

    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price})
        connect(f->edit(), &QLineEdit::returnPressed, m_save, &QPushButton::click);
    // Typing a label proposes the list's labels; picking one puts its exact spelling.
    m_proposals = new QStringListModel(this);
    m_completer = new QCompleter(m_proposals, this);
    m_completer->setObjectName(QStringLiteral("labelCompleter"));
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_label->edit());
    connect(m_completer, QOverload<const QString&>::of(&QCompleter::activated), m_label->edit(),
            &QLineEdit::setText);
    connect(m_label->edit(), &QLineEdit::textEdited, this, &EntryPanel::proposeLabels);
    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price})
        connect(f->edit(), &QLineEdit::textEdited, this, [this] { m_saveKey.clear(); }); // another save
    connect(m_quantity->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateAmount);
    connect(m_price->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateAmount);
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(saveLine()); });
    connect(m_cancel, &QPushButton::clicked, this, &EntryPanel::cancelEdit);
    refreshMode();
}

void EntryPanel::refreshMode() {
    m_cancel->setVisible(isModifying());
    const QString text = isModifying() ? QStringLiteral("Modifier") : QStringLiteral("Enregistrer");
    m_save->setText(text);
    m_save->setAccessibleName(text);
    // While changing a line, the title says which; a long label is cut to the panel's width.
    const QString title =
        isModifying() ? QStringLiteral("Modifier « %1 »").arg(m_currentLine.libelle) : m_addTitle;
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
    m_amount->setText(QStringLiteral("Montant: ") + m_amountText);
}

void EntryPanel::proposeLabels(const QString& typed) {
    const QString prefix = foldLabel(typed.trimmed());
    QStringList proposals;
    if (!prefix.isEmpty()) {
        if (m_foldedFrom != m_list->lowerLabels().size() || m_foldedLabels.empty()) {
            m_foldedFrom = m_list->lowerLabels().size();
            m_foldedLabels.clear();
            for (const QString& label : m_list->distinctLabels())
                m_foldedLabels.emplace_back(foldLabel(label), label);
            std::sort(m_foldedLabels.begin(), m_foldedLabels.end());
        }
        auto it =
            std::lower_bound(m_foldedLabels.begin(), m_foldedLabels.end(), std::pair{prefix, QString()});
        for (; it != m_foldedLabels.end() && it->first.startsWith(prefix) && proposals.size() < kMaxProposals;
             ++it)
            if (it->second != typed)
                proposals << it->second;
    }
    m_proposals->setStringList(proposals);
    if (proposals.isEmpty())
        m_completer->popup()->hide();
    else
        m_completer->complete();
}

bool EntryPanel::labelIsFree(const QString& label) const {
    if (label.trimmed().isEmpty())
        return false;
    return !m_list->hasLabel(label, isModifying() ? m_currentLine.id : std::nullopt);
}

QCoro::Task<> EntryPanel::saveLine() {
    if (m_saving)
        co_return; // a second press while the first save runs records nothing twice
    QPointer<EntryPanel> self(this);
    const QString label = m_label->text().trimmed();
    if (label.isEmpty()) {
        m_label->showWarning(QString::fromUtf8(kLabelRequired), kWarningMs);
        emit saveRefused();
        co_return;
    }
    if (m_typeCode == EntryLine) {
        // The check needs every line of the list: a save pressed while they are still on their way
        // waits for them.
        m_saving = true;
        m_save->setEnabled(false);
        while (m_list->state() == StockList::State::Loading) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
            co_await std::move(pause);
            if (!self)
                co_return;
        }
        m_saving = false;
        m_save->setEnabled(true);
    }
    if (m_typeCode == EntryLine && !labelIsFree(label)) {
        m_label->showWarning(QString::fromUtf8(kNameTaken), kWarningMs);
        emit saveRefused();
        co_return;
    }
    const std::optional<std::int64_t> quantity = readQuantity(m_quantity->text());
    const std::optional<std::int64_t> minimum = readQuantity(m_minimum->text());
    const std::optional<double> price = readPrice(m_price->text());
    if (!quantity || !minimum || !price) {
        for (auto [field, valid] :
             {std::pair{m_quantity, quantity.has_value()}, std::pair{m_minimum, minimum.has_value()},
              std::pair{m_price, price.has_value()}})
            if (!valid)
                field->showWarning(QString::fromUtf8(kInvalidNumber), kWarningMs);
        emit saveRefused();
        co_return;
    }
    Article line = blankArticle();
    line.libelle = label;
    line.quantite = m_typeCode == SaleLine ? -*quantity : *quantity;
    line.prix = *price;
    line.date = Clock::current().now();
    line.quantite_minimale = *minimum;
    const bool modifying = isModifying();
    // One save at a time: the button stays off until this one is over, so a second Enter records
    // nothing twice.
    m_saving = true;
    m_save->setEnabled(false);
    std::shared_ptr<StockLines> lines = m_lines;
    std::optional<Article> stored;
    QString failure;
    try {
        if (modifying) {
            line.id = m_currentLine.id;
            line.type = m_currentLine.type;
            auto updating = lines->update(std::move(line));
            stored = co_await std::move(updating);
        } else {
            line.type = m_typeCode;
            // A save tried again after a failure, fields unchanged, is the same save: on a server
            // shop, it is stored once even if the first one reached the server.
            if (m_saveKey.isEmpty())
                m_saveKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
            auto inserting = lines->insert(std::move(line), m_saveKey);
            stored = co_await std::move(inserting);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    if (!failure.isEmpty()) {
        // Nothing typed is lost: the fields keep their text for another try.
        reportFailure(this, QStringLiteral("❌ Échec de l'enregistrement : ") + failure);
        emit saveRefused();
        co_return;
    }
    // Saved: the panel is ready for the next line, in add mode.
    m_saveKey.clear();
    m_currentLine = blankArticle();
    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price})
        f->clear();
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
    refreshMode();
    focusLabel();
}

void EntryPanel::editLine(const Article& line) {
    m_saveKey.clear();
    m_currentLine = line;
    m_label->setText(line.libelle);
    m_quantity->setText(QString::number(shownQuantity(line.quantite, line.quantite < 0)));
    m_minimum->setText(QString::number(line.quantite_minimale));
    m_price->setText(formatDecimal(line.prix));
    refreshMode();
    focusLabel();
}
