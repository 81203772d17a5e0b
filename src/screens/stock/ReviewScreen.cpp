#include "screens/stock/ReviewScreen.h"

#include "model/AmountFormat.h"

#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "store/ShopSync.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/RunShown.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

ReviewScreen::ReviewScreen(std::shared_ptr<ShopSync> sync, QWidget* parent)
    : QWidget(parent), m_sync(std::move(sync)) {
    setObjectName(QStringLiteral("reviewScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new AppBar(tr("À vérifier"), true, this);
    PageStack::popOnBack(this, bar);
    layout->addWidget(bar);

    auto* intro = new QLabel(tr("Le serveur a refusé ces opérations faites hors ligne. Pour chacune, gardez "
                                "votre version (elle remplace celle du serveur) ou abandonnez-la."),
                             this);
    intro->setWordWrap(true);
    intro->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(intro);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("reviewTable"));
    m_table->setHorizontalHeaderLabels(
        {tr("Opération"), tr("Sur ce poste"), tr("Sur le serveur"), tr("Raison")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(true);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    m_keep = new QPushButton(tr("Garder ma version"), this);
    m_keep->setObjectName(QStringLiteral("keepButton"));
    m_drop = new QPushButton(tr("Abandonner"), this);
    m_drop->setObjectName(QStringLiteral("dropButton"));
    buttons->addStretch(1);
    buttons->addWidget(m_drop);
    buttons->addWidget(m_keep);
    layout->addLayout(buttons);
    // Both buttons take the same path and differ only in the flag. The first read starts below,
    // and a click before it ends does nothing, since the table has no current row yet.
    connect(m_keep, &QPushButton::clicked, this, [this] { runDetached(settleCurrent(true)); });
    connect(m_drop, &QPushButton::clicked, this, [this] { runDetached(settleCurrent(false)); });
    runDetached(reload());
}

QString ReviewScreen::describeKind(LineWrite::Kind kind) {
    switch (kind) {
    case LineWrite::Insert:
        return tr("Ajout");
    case LineWrite::Update:
        return tr("Modification");
    case LineWrite::Delete:
        return tr("Suppression");
    }
    return {};
}

QString ReviewScreen::describe(const Article& line) {
    const QString kind = line.type == EntryLine      ? tr("Inventaire")
                         : line.type == PurchaseLine ? tr("Achat")
                                                     : tr("Vente");
    // The quantity and the price as the lists show them: a sale of 8 is "8".
    return tr("%1 · %2 · quantité %3 · prix %4 · %5")
        .arg(kind, line.libelle, QString::number(shownQuantity(line.quantite, line.type == SaleLine)),
             formatAmount(line.prix),
             LocalDateTime::dayText(line.date.date()) + QLatin1Char(' ') + line.date.toIsoText().mid(11, 5));
}

QCoro::Task<> ReviewScreen::reload() {
    // Becomes null if the screen is deleted while the read is awaited. Members are used after the
    // wait only once it has been checked.
    QPointer<ReviewScreen> self(this);
    std::vector<WriteToReview> writes;
    try {
        auto reading = m_sync->toReview();
        writes = co_await std::move(reading);
    } catch (...) {
        // A failed read leaves m_writes and the table as they were, still matching each other.
        if (self)
            reportFailure(window(),
                          tr("❌ Opérations à vérifier illisibles : ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // Table row n shows m_writes[n], and settleCurrent depends on that to find the write. The two
    // must change together, and the table must not be sorted on its own.
    m_writes = std::move(writes);
    m_table->setRowCount(static_cast<int>(m_writes.size()));
    for (int row = 0; row < static_cast<int>(m_writes.size()); ++row) {
        const WriteToReview& write = m_writes[static_cast<std::size_t>(row)];
        // A deletion is described by the line as it was before, when the journal has it; other
        // writes, by the line they would leave.
        const Article& mine = write.journaled.write.kind == LineWrite::Delete && write.journaled.before
                                  ? *write.journaled.before
                                  : write.journaled.write.line;
        const QStringList texts{
            describeKind(write.journaled.write.kind), write.unreadable ? tr("(illisible)") : describe(mine),
            write.onServer ? describe(*write.onServer) : tr("(aucune ligne)"), write.reason};
        // The table owns its items and deletes the one it replaces, so a reload does not pile them
        // up.
        for (int column = 0; column < texts.size(); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    m_table->resizeRowsToContents();
    // With nothing left to settle both buttons go grey; otherwise the first row is selected, so
    // that they have a write to act on.
    const bool any = !m_writes.empty();
    m_keep->setEnabled(any);
    m_drop->setEnabled(any);
    if (any) {
        m_table->selectRow(0);
        m_table->setFocus();
    }
}

QCoro::Task<> ReviewScreen::settleCurrent(bool keep) {
    // currentRow is -1 when no row is current, as in an empty table.
    const int row = m_table->currentRow();
    if (row < 0 || row >= static_cast<int>(m_writes.size()))
        co_return;
    QPointer<ReviewScreen> self(this);
    // Copied rather than referenced: a reload that ends during the wait below replaces m_writes,
    // and a reference into it would dangle.
    const WriteToReview write = m_writes[static_cast<std::size_t>(row)];
    try {
        auto settling = m_sync->settle(write, keep);
        co_await std::move(settling);
    } catch (...) {
        // The write keeps its row after a failure, so the user can try again.
        if (self)
            reportFailure(window(), tr("❌ Opération non réglée : ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    logLine(keep ? QStringLiteral("↩️ Opération refusée par le serveur gardée, envoyée de nouveau")
                 : QStringLiteral("🗑️ Opération refusée par le serveur abandonnée"));
    // The table is read afresh instead of dropping one row, so it also takes in whatever else
    // changed during the wait.
    auto reloading = reload();
    co_await std::move(reloading);
}
