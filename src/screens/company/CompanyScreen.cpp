#include "screens/company/CompanyScreen.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "core/WholeFileWriter.h"
#include "model/CsvFormat.h"
#include "screens/common/TransferDialog.h"
#include "screens/company/CompanyTableModel.h"
#include "screens/company/ServerShopsOffer.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ListExport.h"
#include "screens/stock/ListHeader.h"
#include "screens/stock/ListReport.h"
#include "store/CompanyStock.h"
#include "store/ShopOperations.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/ReadOnlyTable.h"
#include "ui/RunShown.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The shop opens on its "Articles" with the label searched; a shop that could not open leaves no
// search behind for the next.
QCoro::Task<> openShopOnLabel(QString shopId, QString label) {
    // Set before the opening starts, so the label is already there when the shop's screen looks
    // for it.
    AppState::instance().labelToShow = label;
    try {
        auto selecting = selectBoutique(shopId);
        co_await std::move(selecting);
    } catch (...) {
        AppState::instance().labelToShow.reset();
        // Thrown on so that the caller can still report why the shop did not open.
        throw;
    }
}
} // namespace

QString CompanyScreen::title() {
    return tr("Toute l'entreprise");
}

CompanyScreen::CompanyScreen(std::vector<Boutique> shops, QWidget* parent)
    : QWidget(parent), m_shops(std::move(shops)) {
    setObjectName(QStringLiteral("companyScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(title(), true, this);
    PageStack::popOnBack(this, bar);
    auto* exporting = bar->addTextButton(QStringLiteral("exportButton"), tr("Exporter"));
    exporting->setToolTip(tr("Exporter le tableau affiché : tableur, PDF (Alt+E) ou impression (Ctrl+P)"));
    attachExportMenu(exporting);
    auto* transferring = bar->addTextButton(QStringLiteral("transferButton"), tr("Transférer"));
    transferring->setToolTip(
        tr("Faire passer du stock de l'article choisi d'une boutique à une autre (Alt+T)"));
    connect(transferring, &QPushButton::clicked, this, &CompanyScreen::startTransfer);
    auto* transferKeys = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_T), this);
    connect(transferKeys, &QShortcut::activated, transferring, &QPushButton::click);
    layout->addWidget(bar);

    auto* filterBar = new QWidget(this);
    auto* filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(12, 8, 12, 8);
    m_search = new QLineEdit(filterBar);
    m_search->setObjectName(QStringLiteral("labelSearch"));
    m_search->setProperty("class", QStringLiteral("search"));
    m_search->setPlaceholderText(tr("Rechercher par libellé"));
    m_search->setAccessibleName(tr("Rechercher par libellé"));
    m_search->addAction(Theme::icon(Theme::Icon::search, Theme::grey), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    filters->addWidget(m_search, 1);
    filters->addStretch(1);
    layout->addWidget(filterBar);
    auto* offer = new ServerShopsOffer(m_shops, this);
    connect(offer, &ServerShopsOffer::joined, this, &CompanyScreen::serverShopsJoined);
    layout->addWidget(offer);

    m_problemText = new QLabel(this);
    m_problemText->setObjectName(QStringLiteral("companyProblems"));
    m_problemText->setWordWrap(true);
    m_problemText->hide();
    layout->addWidget(m_problemText);

    QStringList names;
    for (const Boutique& shop : m_shops)
        names << shop.nom;
    m_model = new CompanyTableModel(names, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("companyTable"));
    m_table->setHorizontalHeader(new ListHeader(m_table)); // a long shop name ends with "…"
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setAccessibleName(title());
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    makeReadOnlyTable(m_table, ArticleListView::kRowHeight);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(60);
    header->setDefaultSectionSize(120);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    m_table->setSortingEnabled(true);
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { openCell(index.row(), index.column()); });

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("companyTotals"));
    layout->addWidget(m_totals);

    connect(m_search, &QLineEdit::textChanged, m_model, &CompanyTableModel::setSearch);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CompanyScreen::showState);
    // Ctrl+F: the search, from anywhere on the page.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, m_search, [this] { m_search->setFocus(Qt::ShortcutFocusReason); });
    setFocusProxy(m_search);
    showState();
    // The server shops of one server in one read; each shop file on its own.
    for (std::vector<std::size_t>& group : companyReadGroups(m_shops)) {
        if (m_shops[group.front()].serveur)
            runDetached(readServerShops(std::move(group)));
        else
            runDetached(readShop(group.front()));
    }
}

QCoro::Task<> CompanyScreen::readShop(std::size_t shop) {
    QPointer<CompanyScreen> self(this);
    const Boutique record = m_shops[shop];
    ShopStockRead read;
    try {
        auto reading = readShopStock(record);
        read = co_await std::move(reading);
    } catch (...) {
        read.failure = std::current_exception();
    }
    if (!self)
        co_return;
    takeRead(shop, read);
    showState();
    emit shopAnswered(isComplete());
}

QCoro::Task<> CompanyScreen::readServerShops(std::vector<std::size_t> shops) {
    QPointer<CompanyScreen> self(this);
    std::vector<Boutique> records;
    records.reserve(shops.size());
    for (const std::size_t shop : shops)
        records.push_back(m_shops[shop]);
    std::vector<ShopStockRead> reads;
    std::exception_ptr failure;
    try {
        auto reading = readServerShopsStock(std::move(records));
        reads = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception(); // every shop of the server: the same reason
    }
    if (!self)
        co_return;
    reads.resize(shops.size());
    // Shop by shop, as each would have come alone.
    for (std::size_t at = 0; at < shops.size(); ++at) {
        if (failure)
            reads[at].failure = failure;
        takeRead(shops[at], reads[at]);
        showState();
        emit shopAnswered(isComplete());
    }
}

void CompanyScreen::takeRead(std::size_t shop, const ShopStockRead& read) {
    const Boutique& record = m_shops[shop];
    ++m_answered;
    QStringList& problems = m_problems[shop];
    problems.clear();
    if (read.failure) {
        const QString problem = errorText(read.failure);
        logLine(QStringLiteral("❌ Boutique illisible dans la vue de l'entreprise : ") + record.nom +
                QStringLiteral(" : ") + problem);
        problems << tr("⚠️ %1 : illisible — %2").arg(record.nom, problem);
    } else {
        m_model->addShop(shop, read.rows.lines);
        if (!read.note.isEmpty())
            problems << tr("⚠️ %1 : %2").arg(record.nom, read.note);
        if (read.rows.unreadable > 0)
            problems << tr("⚠️ %1 : %2 ligne(s) illisible(s) laissée(s) de côté")
                            .arg(record.nom)
                            .arg(read.rows.unreadable);
    }
}

void CompanyScreen::showState() {
    QStringList problems;
    for (const auto& [shop, lines] : m_problems)
        problems << lines;
    m_problemText->setText(problems.join(QLatin1Char('\n')));
    // Hidden when there is nothing to say, so the table takes the room.
    m_problemText->setVisible(!problems.isEmpty());
    // Counts and sums once every shop has answered: those of the first shops would be wrong.
    m_totals->setText(isComplete() ? m_model->shownTotalsText()
                                   : tr("Chargement… %1 / %2 boutiques")
                                         .arg(static_cast<qulonglong>(m_answered))
                                         .arg(static_cast<qulonglong>(m_shops.size())));
}

void CompanyScreen::openCell(int row, int column) {
    // Enter pressed with no current cell arrives here with row -1 and does nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int shop = m_model->shopOfColumn(column);
    // A negative index stands for a column that belongs to no shop, such as the label's, so there
    // is nothing to open.
    if (shop < 0) {
        TransientMessage::show(window(),
                               tr("Choisissez la case d'une boutique pour l'ouvrir sur cet article"));
        return;
    }
    // Label, id and window are taken before the page is popped, as the opening goes on once the
    // page and its model are gone.
    const QString label = m_model->rowAt(row).label;
    const QString shopId = m_shops[static_cast<std::size_t>(shop)].id;
    QWidget* window = this->window();
    // This page goes (later, out of this call); the shop screen takes the window.
    if (PageStack* stack = PageStack::of(this))
        stack->pop();
    // Tied to the window, so a failure can still be shown after this page has left the stack.
    runShown(window, tr("❌ Impossible d'ouvrir la boutique : "), openShopOnLabel(shopId, label));
}

void CompanyScreen::startTransfer() {
    const QModelIndex current = m_table->currentIndex();
    // Stays empty when no cell is current; ask() then tells the user to choose a row.
    std::optional<QString> label;
    std::map<QString, std::int64_t> stocks;
    QString giving;
    if (current.isValid()) {
        const CompanyStock::Row& row = m_model->rowAt(current.row());
        label = row.label;
        for (std::size_t shop = 0; shop < m_shops.size(); ++shop) {
            const CompanyStock::Cell& cell = row.cells[shop];
            // A shop without the label gets no entry, which the dialog shows as an unknown stock.
            // An entry of 0 would instead say that the shop is known to have none.
            if (cell.present)
                stocks[m_shops[shop].id] = cell.stock;
            // The first shop holding some is the proposal to fall back on. With stocks of 0, 4 and
            // 9, the label's cell proposes the second shop, while the third shop's own cell
            // proposes the third. If none holds any, the id stays empty and the dialog starts on
            // its first shop.
            if (giving.isEmpty() && cell.present && cell.stock > 0)
                giving = m_shops[shop].id;
        }
        // The shop of the cell, when it holds some: a transfer gives what a shop has.
        if (const int shop = m_model->shopOfColumn(current.column());
            shop >= 0 && row.cells[static_cast<std::size_t>(shop)].present &&
            row.cells[static_cast<std::size_t>(shop)].stock > 0)
            giving = m_shops[static_cast<std::size_t>(shop)].id;
    }
    TransferDialog* dialog = TransferDialog::ask(this, label, m_shops, giving, std::move(stocks));
    // ask() has already said why in the window.
    if (!dialog)
        return;
    // A server shop's line sent from this till's journal: its column read again once it is there.
    dialog->setWhenSent([self = QPointer<CompanyScreen>(this)](const QString& shopId) {
        if (self)
            self->readAgain(shopId);
    });
    // This connection ends with the screen by itself, as the screen is its context object. The two
    // plain callbacks have no such tie and check a guarded pointer instead.
    connect(dialog, &TransferDialog::transferred, this,
            [this](const TransferOutcome&, const Boutique& from, const Boutique& to) {
                readAgain(from.id);
                readAgain(to.id);
            });
    // An undo comes from the message, possibly after this page has been left; the stocks are then
    // read afresh the next time the page opens.
    dialog->setWhenUndone([self = QPointer<CompanyScreen>(this)](const Boutique& from, const Boutique& to) {
        if (!self)
            return;
        self->readAgain(from.id);
        self->readAgain(to.id);
    });
}

void CompanyScreen::readAgain(const QString& shopId) {
    for (std::size_t shop = 0; shop < m_shops.size(); ++shop)
        if (m_shops[shop].id == shopId) {
            // Takes back the shop's answer, so the totals show as loading instead of mixing old
            // and new figures. After a transfer among three shops the count goes from 3 to 1, then
            // climbs back to 3 as the two reads end.
            --m_answered;
            showState();
            runDetached(readShop(shop));
        }
}

QString CompanyScreen::writeCsv() const {
    const QDate day = Clock::current().now().date();
    QString path = ListExport::csvPath(tr("Entreprise"), title(), day);
    // Thrown, like a failed write below, so that the export ends with a reason and no path.
    if (path.isEmpty())
        throw std::runtime_error(tr("dossier des téléchargements introuvable").toStdString());
    QStringList titles;
    for (int c = 0; c < m_model->columnCount(); ++c)
        titles << Csv::text(m_model->headerData(c, Qt::Horizontal).toString());
    QString text = Csv::line(titles);
    // Goes through the model's current rows, so the file holds what the search leaves, in the
    // order shown.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_model->columnCount(); ++c)
            cells << m_model->csvCell(r, c);
        text += Csv::line(cells);
    }
    // The byte order mark lets a spreadsheet recognise UTF-8 and read the accents correctly. The
    // writer returns its error as text, which is turned into an exception here.
    if (const QString error = WholeFileWriter::writeAll(path, Csv::kByteOrderMark + text.toUtf8());
        !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return path;
}

void CompanyScreen::attachExportMenu(QPushButton* button) {
    const ListExport::MenuActions actions = ListExport::addMenu(button);
    // Builds the content anew at each call, so the PDF and the print take the search, the sorting
    // and the figures of the moment they are asked for.
    auto report = [this] {
        // Values go by position in the structure; the four empty lists are filled by the loops
        // below.
        ListReport::Content content{tr("Entreprise"),
                                    title(),
                                    m_model->search(),
                                    Clock::current().now().date(),
                                    {},
                                    {},
                                    {},
                                    {},
                                    m_model->shownTotalsText()};
        for (int c = 0; c < m_model->columnCount(); ++c) {
            content.titles << m_model->headerData(c, Qt::Horizontal).toString();
            // One mark for each title, in the same order: every column but the label's holds
            // numbers.
            content.numeric.push_back(c != m_model->labelColumn());
        }
        for (int r = 0; r < m_model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m_model->columnCount(); ++c)
                cells << m_model->shownText(r, c);
            content.rows.push_back(std::move(cells));
            // One mark for each row, added together with it so that the two lists stay aligned.
            content.critical.push_back(m_model->rowAt(r).critical);
        }
        return content;
    };
    connect(actions.csv, &QAction::triggered, this,
            [this] { ListExport::writeShown(window(), [this] { return writeCsv(); }); });
    // The PDF and the print share the shown texts, whereas the CSV takes the model's own cell
    // forms.
    connect(actions.pdf, &QAction::triggered, this, [this, report] {
        ListExport::writeShown(window(), [&] { return ListExport::writeReportPdf(report()); });
    });
    connect(actions.print, &QAction::triggered, this,
            [this, report] { ListExport::printReport(report(), window()); });
}

void CompanyScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Typing starts in the search.
    m_search->setFocus(Qt::OtherFocusReason);
}

bool CompanyScreen::eventFilter(QObject* watched, QEvent* event) {
    // Every column in the width when it can be (a small screen keeps "Valeur" in view): the
    // numbers' columns narrow down to what a figure needs, then the label takes the rest, never
    // less than a label needs (a long label is cut in its middle, where labels differ).
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) {
        const int room = m_table->viewport()->width();
        const int numbers = m_model->columnCount() - 1;
        // With 600 pixels left beside the label's least width, 4 number columns would get 150 each
        // and are held to 120, while 12 would get 50 and are raised to 60. The test on the count
        // avoids a division by zero.
        const int each = numbers > 0 ? std::clamp((room - kLabelLeast) / numbers, 60, 120) : 0;
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (c != m_model->labelColumn())
                m_table->setColumnWidth(c, each);
        // The label gets what the numbers leave. When they are already at 60 and too many, it
        // keeps its least width and the table becomes wider than its viewport.
        m_table->setColumnWidth(m_model->labelColumn(), std::max(kLabelLeast, room - each * numbers));
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key, Enter the one on the number pad.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_table && enter) {
            const QModelIndex current = m_table->currentIndex();
            openCell(current.row(), current.column());
            // Taken as handled, so the table does not act on the key as well.
            return true;
        }
        // Down from the search: into the table, on its first row.
        if (watched == m_search && key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
            const QModelIndex current = m_table->currentIndex();
            // A cell chosen earlier is kept, so going up to the search and back does not lose the
            // place.
            m_table->setCurrentIndex(current.isValid() ? current : m_model->index(0, 1));
            m_table->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // A resize also comes through here after the widths are set, because the viewport must still
    // handle it.
    return QWidget::eventFilter(watched, event);
}
