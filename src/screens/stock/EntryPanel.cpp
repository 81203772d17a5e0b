#include "screens/stock/EntryPanel.h"

#include "app/Clock.h"
#include "app/RunDetached.h"
#include "db/ArticleQueries.h"
#include "model/AmountFormat.h"
#include "model/NumberReading.h"
#include "screens/stock/ArticleListView.h"
#include "ui/ActionButton.h"
#include "ui/OutlinedField.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

EntryPanel::EntryPanel(ArticleListView* view)
    : QWidget(view), m_view(view), m_typeCode(view->params().typeCode), m_currentLine(blankArticle()) {
    setObjectName(QStringLiteral("entryPanel"));
    setFixedWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    auto* title = new QLabel(view->params().formTitle, this);
    title->setObjectName(QStringLiteral("formTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    layout->addWidget(title);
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
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    layout->addStretch();

    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price})
        connect(f->edit(), &QLineEdit::returnPressed, m_save, &QPushButton::click);
    connect(m_quantity->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateAmount);
    connect(m_price->edit(), &QLineEdit::textChanged, this, &EntryPanel::updateAmount);
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(saveLine()); });
    connect(m_cancel, &QPushButton::clicked, this, &EntryPanel::cancelEdit);
    refreshButtons();
}

void EntryPanel::refreshButtons() {
    m_cancel->setVisible(isModifying());
    const QString text = isModifying() ? QStringLiteral("Modifier") : QStringLiteral("Enregistrer");
    m_save->setText(text);
    m_save->setAccessibleName(text);
}

void EntryPanel::updateAmount() {
    const double amount =
        static_cast<double>(readWholeNumber(m_quantity->text())) * readDecimalNumber(m_price->text());
    m_amountText = formatAmount(amount);
    m_amount->setText(QStringLiteral("Montant: ") + m_amountText);
}

bool EntryPanel::labelIsFree(const QString& label) const {
    const QString wanted = label.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const Article& line : m_view->model()->allLines()) {
        if (isModifying() && line.id == m_currentLine.id)
            continue;
        if (line.libelle.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

void EntryPanel::showNameWarning() {
    m_label->setCaption(QString::fromUtf8(kNameTaken));
    m_label->setOutlineColour(Theme::red);
    QTimer::singleShot(kWarningMs, this, [this] {
        m_label->setCaption(QString::fromUtf8(kLabelCaption));
        m_label->setOutlineColour(Theme::blue);
    });
}

QCoro::Task<> EntryPanel::saveLine() {
    QPointer<EntryPanel> self(this);
    const QString label = m_label->text();
    if (m_typeCode == EntryLine && !labelIsFree(label)) {
        showNameWarning();
        emit saveRefused();
        co_return;
    }
    const std::int64_t quantity = readWholeNumber(m_quantity->text());
    Article line = blankArticle();
    line.libelle = label.trimmed();
    line.quantite = m_typeCode == SaleLine ? -quantity : quantity;
    line.prix = readDecimalNumber(m_price->text());
    line.date = Clock::current().now();
    line.quantite_minimale = readWholeNumber(m_minimum->text());
    if (isModifying()) {
        line.id = m_currentLine.id;
        line.type = m_currentLine.type;
        co_await updateArticle(std::move(line));
    } else {
        line.type = m_typeCode;
        co_await insertArticle(std::move(line));
    }
    if (!self)
        co_return;
    FetchParams params = m_view->fetchParams();
    LoadedLines loaded = co_await ArticleListView::fetchLoaded(std::move(params));
    if (!self)
        co_return; // the view was discarded meanwhile
    m_view->showLoaded(std::move(loaded));
    for (OutlinedField* f : {m_label, m_quantity, m_minimum, m_price})
        f->clear();
}

void EntryPanel::cancelEdit() {
    m_currentLine = blankArticle();
    m_label->clear();
    m_quantity->clear();
    m_price->clear();
    refreshButtons();
}

void EntryPanel::editLine(const Article& line) {
    m_currentLine = line;
    m_label->setText(line.libelle);
    m_quantity->setText(QString::number(line.quantite < 0 ? -line.quantite : line.quantite));
    m_minimum->setText(QString::number(line.quantite_minimale));
    m_price->setText(formatDecimal(line.prix));
    refreshButtons();
    m_label->setFocus();
}
