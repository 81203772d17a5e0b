#include "screens/stock/HistoryScreen.h"

#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "core/WholeFileWriter.h"
#include "model/AmountFormat.h"
#include "model/CsvFormat.h"
#include "screens/stock/ListExport.h"
#include "screens/stock/ReviewScreen.h"
#include "store/HistorySettings.h"
#include "store/StockLines.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"
#include "ui/TransientMessage.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The periods the page offers, in days back from today (0: today alone); the last two are every
// change and one day picked in the calendar.
constexpr int kEverything = -1;
constexpr int kOneDay = -2;

// "2024-05-17T14:03:22.123" as the screens write a moment: "17/05/2024 14:03:22".
QString shownMoment(const QString& stored) {
    const QDateTime moment = QDateTime::fromString(stored.left(19), Qt::ISODate);
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : stored;
}
} // namespace

HistoryScreen::HistoryScreen(std::shared_ptr<StockLines> lines, QString shopName,
                             std::optional<std::int64_t> line, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_line(line), m_shopName(shopName) {
    setObjectName(QStringLiteral("historyScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new AppBar(line ? tr("Historique de la ligne n° %1 de « %2 »").arg(*line).arg(shopName)
                                : tr("Historique de « %1 »").arg(shopName),
                           true, this);
    PageStack::popOnBack(this, bar);
    layout->addWidget(bar);

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(12, 0, 12, 0);
    auto* periodCaption = new QLabel(tr("Période"), this);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("historyPeriod"));
    m_period->setAccessibleName(periodCaption->text());
    periodCaption->setBuddy(m_period);
    m_period->addItem(tr("Tout l'historique"), kEverything);
    m_period->addItem(tr("Aujourd'hui"), 0);
    m_period->addItem(tr("7 derniers jours"), 6);
    m_period->addItem(tr("30 derniers jours"), 29);
    m_period->addItem(tr("Un jour…"), kOneDay);
    auto* tillCaption = new QLabel(tr("Poste"), this);
    m_till = new QComboBox(this);
    m_till->setObjectName(QStringLiteral("historyTill"));
    m_till->setAccessibleName(tillCaption->text());
    tillCaption->setBuddy(m_till);
    m_till->addItem(tr("Tous les postes"));
    filters->addWidget(periodCaption);
    filters->addWidget(m_period, 1);
    filters->addWidget(tillCaption);
    filters->addWidget(m_till, 1);
    layout->addLayout(filters);

    m_integrity = new QLabel(tr("Lecture de l'historique…"), this);
    m_integrity->setObjectName(QStringLiteral("historyIntegrity"));
    m_integrity->setWordWrap(true);
    m_integrity->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_integrity);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("historyTable"));
    m_table->setHorizontalHeaderLabels({tr("Quand"), tr("Poste"), tr("Compte"), tr("Opération"),
                                        tr("La ligne avant"), tr("La ligne maintenant")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    auto* tillNameCaption = new QLabel(tr("Nom de ce poste"), this);
    m_tillName = new QLineEdit(HistorySettings::tillName(), this);
    m_tillName->setObjectName(QStringLiteral("tillName"));
    m_tillName->setAccessibleName(tillNameCaption->text());
    m_tillName->setToolTip(tr("Le nom que portent dans l'historique les modifications faites sur ce poste"));
    tillNameCaption->setBuddy(m_tillName);
    auto* exporting = new QPushButton(tr("Exporter"), this);
    exporting->setObjectName(QStringLiteral("historyExportButton"));
    exporting->setToolTip(tr("Exporter l'historique affiché : tableur, PDF (Alt+E) ou impression (Ctrl+P)"));
    const ListExport::MenuActions exports = ListExport::addMenu(exporting);
    connect(exports.csv, &QAction::triggered, this,
            [this] { ListExport::writeShown(window(), [this] { return writeCsv(); }); });
    connect(exports.pdf, &QAction::triggered, this, [this] {
        ListExport::writeShown(window(), [this] { return ListExport::writeReportPdf(report()); });
    });
    connect(exports.print, &QAction::triggered, this,
            [this] { ListExport::printReport(report(), window()); });
    auto* keptCaption = new QLabel(tr("Garder"), this);
    m_keptMonths = new QSpinBox(this);
    m_keptMonths->setObjectName(QStringLiteral("historyKeptMonths"));
    m_keptMonths->setRange(1, 240);
    m_keptMonths->setSuffix(tr(" mois"));
    m_keptMonths->setValue(HistorySettings::keptMonths());
    m_keptMonths->setAccessibleName(tr("Mois d'historique gardés"));
    m_keptMonths->setToolTip(tr("Les traces plus anciennes sont résumées (combien de modifications, de "
                                "suppressions) à la prochaine ouverture de la boutique"));
    keptCaption->setBuddy(m_keptMonths);
    auto* rename = new QPushButton(tr("Renommer"), this);
    rename->setObjectName(QStringLiteral("renameTillButton"));
    m_restore = new QPushButton(tr("Rétablir"), this);
    m_restore->setObjectName(QStringLiteral("restoreDeletedButton"));
    m_restore->setToolTip(tr("Écrire de nouveau la ligne supprimée choisie (une nouvelle ligne, notée dans "
                             "l'historique)"));
    m_restore->setProperty("raised", true);
    m_restore->setEnabled(false);
    buttons->addWidget(tillNameCaption);
    buttons->addWidget(m_tillName);
    buttons->addWidget(rename);
    buttons->addSpacing(12);
    buttons->addWidget(keptCaption);
    buttons->addWidget(m_keptMonths);
    buttons->addStretch(1);
    buttons->addWidget(exporting);
    buttons->addWidget(m_restore);
    layout->addLayout(buttons);

    connect(m_period, &QComboBox::activated, this, [this] { runDetached(periodChosen()); });
    connect(m_till, &QComboBox::activated, this, [this] { runDetached(reload()); });
    connect(m_table, &QTableWidget::currentCellChanged, this, &HistoryScreen::currentChanged);
    connect(m_restore, &QPushButton::clicked, this, [this] { runDetached(restoreCurrent()); });
    connect(rename, &QPushButton::clicked, this, [this] { runDetached(renameTill()); });
    connect(m_tillName, &QLineEdit::returnPressed, this, [this] { runDetached(renameTill()); });
    connect(m_keptMonths, &QSpinBox::editingFinished, this, [this] {
        if (m_keptMonths->value() != HistorySettings::keptMonths())
            runShown(this, tr("❌ Durée de l'historique non enregistrée : "),
                     HistorySettings::setKeptMonths(m_keptMonths->value()));
    });
    runDetached(reload());
}

QString HistoryScreen::describeKind(const QString& kind) {
    if (kind == QLatin1String(ShopHistory::kChanged))
        return tr("Modification");
    if (kind == QLatin1String(ShopHistory::kDeleted))
        return tr("Suppression");
    if (kind == QString::fromUtf8(ShopHistory::kRestored))
        return tr("Rétablissement");
    return kind;
}

ShopHistory::Query HistoryScreen::query() const {
    ShopHistory::Query query;
    query.line = m_line;
    const QDate today = Clock::current().now().date();
    const int period = m_period->currentData().toInt();
    if (period >= 0) {
        query.from = today.addDays(-period);
        query.to = today;
    } else if (period == kOneDay && m_period->property("day").toDate().isValid()) {
        query.from = query.to = m_period->property("day").toDate();
    }
    if (m_till->currentIndex() > 0)
        query.till = m_till->currentText();
    return query;
}

QCoro::Task<> HistoryScreen::periodChosen() {
    QPointer<HistoryScreen> self(this);
    if (m_period->currentData().toInt() == kOneDay) {
        const QDate today = Clock::current().now().date();
        const QDate before = m_period->property("day").toDate();
        const std::optional<QDate> day =
            DatePicker::current().pickDate(window(), tr("Le jour des modifications"),
                                           before.isValid() ? before : today, QDate(2000, 1, 1), today);
        if (!self)
            co_return;
        if (!day) {
            m_period->setCurrentIndex(0);
        } else {
            m_period->setProperty("day", *day);
            m_period->setItemText(m_period->count() - 1,
                                  tr("Le %1").arg(day->toString(QStringLiteral("dd/MM/yyyy"))));
        }
    }
    auto reloading = reload();
    co_await std::move(reloading);
}

QCoro::Task<> HistoryScreen::reload() {
    QPointer<HistoryScreen> self(this);
    const std::uint64_t asked = ++m_reads;
    m_loaded = false;
    ShopHistory::Read read;
    try {
        auto reading = m_lines->store()->history(query());
        read = co_await std::move(reading);
    } catch (...) {
        if (self)
            reportFailure(window(), tr("❌ Historique illisible : ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self || asked != m_reads)
        co_return;
    m_read = std::move(read);
    showRows();
    m_loaded = true;
    emit loaded();
}

void HistoryScreen::showRows() {
    // The tills of the whole history, the one chosen kept.
    const QString chosen = m_till->currentIndex() > 0 ? m_till->currentText() : QString();
    while (m_till->count() > 1)
        m_till->removeItem(1);
    for (const QString& till : m_read.tills)
        m_till->addItem(till);
    if (!chosen.isEmpty())
        m_till->setCurrentIndex(std::max(0, m_till->findText(chosen)));

    QString summed;
    if (!m_read.summary.until.isEmpty())
        summed =
            tr(" Les traces jusqu'au %1 sont résumées (l'historique garde %2 mois) : %3 modification(s), "
               "%4 suppression(s), %5 rétablissement(s).")
                .arg(shownMoment(m_read.summary.until).left(10))
                .arg(HistorySettings::keptMonths())
                .arg(m_read.summary.changes)
                .arg(m_read.summary.deletions)
                .arg(m_read.summary.restorations);
    if (!m_read.traced)
        m_integrity->setText(
            tr("Le fichier de cette boutique a une table « historique » d'un autre programme, "
               "laissée telle quelle : l'historique n'y est pas tenu."));
    else if (m_read.integrity.whole)
        m_integrity->setText(tr("✅ Historique entier : aucune trace n'en a été retirée ni modifiée."));
    else if (m_read.integrity.deletionRemovedOf && !m_read.integrity.brokenFrom)
        m_integrity->setText(
            tr("⚠️ L'historique n'est plus entier : un autre programme a retiré la trace de la "
               "suppression de la ligne n° %1.")
                .arg(*m_read.integrity.deletionRemovedOf));
    else if (m_read.integrity.brokenMoment.isEmpty())
        m_integrity->setText(
            tr("⚠️ L'historique n'est plus entier à partir de sa trace n° %1 : un autre "
               "programme a retiré des traces. Ce qui précède est intact.")
                .arg(*m_read.integrity.brokenFrom));
    else
        m_integrity->setText(
            tr("⚠️ L'historique n'est plus entier à partir de sa trace n° %1 (%2) : un "
               "autre programme a modifié ou retiré des traces. Ce qui précède est intact.")
                .arg(*m_read.integrity.brokenFrom)
                .arg(shownMoment(m_read.integrity.brokenMoment)));
    if (m_read.traced)
        m_integrity->setText(m_integrity->text() + summed);
    if (m_read.more)
        m_integrity->setText(
            m_integrity->text() +
            tr(" Seules les %1 traces les plus récentes sont montrées : choisissez une période ou "
               "un poste pour voir les autres.")
                .arg(formatAmount(static_cast<double>(ShopHistory::kMostEntries))));

    m_table->setRowCount(static_cast<int>(m_read.entries.size()));
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const ShopHistory::Entry& entry = m_read.entries[static_cast<std::size_t>(row)];
        QString now;
        if (entry.kind == QLatin1String(ShopHistory::kChanged))
            now = entry.now ? ReviewScreen::describe(*entry.now) : tr("(supprimée depuis)");
        else if (entry.kind == QString::fromUtf8(ShopHistory::kRestored))
            now = tr("ligne n° %1").arg(entry.line);
        const QStringList texts{shownMoment(entry.moment),
                                entry.till,
                                entry.account,
                                describeKind(entry.kind),
                                ReviewScreen::describe(entry.before),
                                now};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setToolTip(texts[column]); // a line's whole text, where the column cuts it
            m_table->setItem(row, column, item);
        }
    }
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    currentChanged();
}

ListReport::Content HistoryScreen::report() const {
    ListReport::Content content;
    content.shop = m_shopName;
    content.list = m_line ? tr("Historique de la ligne n° %1").arg(*m_line) : tr("Historique");
    QStringList filters{m_period->currentText()};
    if (m_till->currentIndex() > 0)
        filters << m_till->currentText();
    content.searches = filters.join(QStringLiteral(" · "));
    content.day = Clock::current().now().date();
    for (int column = 0; column < m_table->columnCount(); ++column)
        content.titles << m_table->horizontalHeaderItem(column)->text();
    content.numeric.assign(static_cast<std::size_t>(m_table->columnCount()), false);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < m_table->columnCount(); ++column)
            cells << m_table->item(row, column)->text();
        content.rows.push_back(cells);
        content.critical.push_back(m_read.entries[static_cast<std::size_t>(row)].kind ==
                                   QLatin1String(ShopHistory::kDeleted));
    }
    content.totals = m_integrity->text();
    return content;
}

QString HistoryScreen::writeCsv() const {
    const ListReport::Content content = report();
    QString path = ListExport::downloadPath(content.shop, content.list, content.day, QStringLiteral(".csv"));
    if (path.isEmpty())
        throw std::runtime_error(tr("dossier des téléchargements introuvable").toStdString());
    QStringList titles;
    for (const QString& title : content.titles)
        titles << Csv::text(title);
    QString text = Csv::line(titles);
    for (const QStringList& row : content.rows) {
        QStringList cells;
        for (const QString& cell : row)
            cells << Csv::text(cell);
        text += Csv::line(cells);
    }
    if (const QString error = WholeFileWriter::writeAll(path, Csv::kByteOrderMark + text.toUtf8(),
                                                        WholeFileWriter::Access::OwnerOnly);
        !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return path;
}

void HistoryScreen::currentChanged() {
    const int row = m_table->currentRow();
    m_restore->setEnabled(row >= 0 && row < static_cast<int>(m_read.entries.size()) &&
                          m_read.entries[static_cast<std::size_t>(row)].kind ==
                              QLatin1String(ShopHistory::kDeleted));
}

QCoro::Task<> HistoryScreen::restoreCurrent() {
    const int row = m_table->currentRow();
    if (row < 0 || row >= static_cast<int>(m_read.entries.size()) ||
        m_read.entries[static_cast<std::size_t>(row)].kind != QLatin1String(ShopHistory::kDeleted))
        co_return;
    QPointer<HistoryScreen> self(this);
    QPointer<QWidget> window = this->window();
    const Article deleted = m_read.entries[static_cast<std::size_t>(row)].before;
    m_restore->setEnabled(false);
    Article written;
    try {
        auto writing = m_lines->restoreDeleted(deleted);
        written = co_await std::move(writing);
    } catch (...) {
        reportFailure(window, tr("❌ Ligne non rétablie : ") + errorText(std::current_exception()));
        if (self)
            currentChanged();
        co_return;
    }
    logLine(QStringLiteral("↩️ Ligne supprimée rétablie : « %1 » (ligne n° %2)")
                .arg(written.libelle)
                .arg(*written.id));
    TransientMessage::show(window, tr("↩️ Ligne rétablie : %1").arg(ReviewScreen::describe(written)));
    if (!self)
        co_return;
    auto reloading = reload();
    co_await std::move(reloading);
}

QCoro::Task<> HistoryScreen::renameTill() {
    QPointer<HistoryScreen> self(this);
    QPointer<QWidget> window = this->window();
    const QString name = m_tillName->text();
    try {
        auto naming = HistorySettings::setTillName(name);
        co_await std::move(naming);
    } catch (...) {
        reportFailure(window, tr("❌ Nom du poste non enregistré : ") + errorText(std::current_exception()));
        co_return;
    }
    TransientMessage::show(
        window,
        tr("✅ Ce poste s'appelle désormais « %1 » dans l'historique").arg(HistorySettings::tillName()));
    if (self)
        m_tillName->setText(HistorySettings::tillName());
}
