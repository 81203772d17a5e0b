#include "screens/stock/ArticleListView.h"

#include "core/AppState.h"
#include "core/LogLine.h"
#include "core/RunDetached.h"
#include "model/AmountFormat.h"
#include "model/LocalDateTime.h"
#include "screens/stock/ActionsDelegate.h"
#include "screens/stock/EntryPanel.h"
#include "screens/stock/LineStatus.h"
#include "screens/stock/ListHeader.h"
#include "store/ShopSync.h"
#include "store/StockLines.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"
#include "ui/Theme.h"
#include "ui/TransientMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Inserts a deleted line again, with its id; the lists still shown take it back in place.
QCoro::Task<> putBackLine(Article line, std::shared_ptr<StockLines> lines, QPointer<QWidget> window) {
    try {
        auto inserting = lines->insert(std::move(line));
        co_await std::move(inserting);
    } catch (...) {
        reportFailure(window, QCoreApplication::translate("ArticleListView", "❌ Échec de l'annulation : ") +
                                  errorText(std::current_exception()));
    }
}

QLineEdit* searchField(const QString& objectName, const QString& placeholder, char16_t icon,
                       QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setProperty("class", QStringLiteral("search"));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->addAction(Theme::icon(icon, Theme::grey), QLineEdit::LeadingPosition);
    return field;
}
} // namespace

ArticleListView::ArticleListView(ArticleListParams params, std::shared_ptr<StockLines> lines, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)),
      m_lines(lines ? std::move(lines)
                    : std::make_shared<StockLines>(
                          AppState::instance().selectedBoutiqueId.value().value_or(QString()))) {
    setObjectName(QStringLiteral("articleListView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildFilterBar();
    layout->addWidget(m_filterBar, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    if (m_params.typeCode < 0) {
        m_total = new QLabel(this);
        m_total->setObjectName(QStringLiteral("totalValue"));
        m_total->setText(tr(kFiguresLoading));
        layout->addWidget(m_total, 0, Qt::AlignHCenter);
    }
    // While a long list is read: its first rows show, and this says the rest is coming.
    m_loading = new QLabel(tr("Chargement…"), this);
    m_loading->setObjectName(QStringLiteral("loadingIndicator"));
    m_loading->setAccessibleName(tr("Chargement…"));
    layout->addWidget(m_loading, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    // The table as high as its rows, at most as high as the room left; the totals right under it.
    auto* tableColumn = new QVBoxLayout;
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    buildTable();
    tableColumn->addWidget(m_table, 1);
    buildErrorPanel();
    tableColumn->addWidget(m_errorPanel, 1);
    // What the table shows, under it: how many lines and their amount (a day's sales with a date).
    m_shownTotals = new QLabel(this);
    m_shownTotals->setObjectName(QStringLiteral("shownTotals"));
    tableColumn->addWidget(m_shownTotals, 0, Qt::AlignLeft);
    tableColumn->addStretch(0);
    row->addLayout(tableColumn, 1);
    std::shared_ptr<StockList> list = m_lines->list(fetchParams());
    if (m_params.showEntryForm) {
        buildEntryPanel(list);
        // On a low window (800 × 600 with its frame) the form scrolls: "Enregistrer" is always
        // within reach.
        m_panelScroll = new QScrollArea(this);
        m_panelScroll->setObjectName(QStringLiteral("entryPanelScroll"));
        m_panelScroll->setFrameShape(QFrame::NoFrame);
        m_panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_panelScroll->setWidgetResizable(true);
        m_panelScroll->setWidget(m_panel);
        row->addWidget(m_panelScroll);
    }
    layout->addLayout(row, 1);

    setTabOrder(m_labelSearch, m_dateSearch);
    setTabOrder(m_dateSearch, m_table);

    connect(m_model, &QAbstractItemModel::modelReset, this, &ArticleListView::fitToWindow);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ArticleListView::fitToWindow);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ArticleListView::fitToWindow);
    connect(m_model, &ArticleTableModel::listChanged, this, &ArticleListView::showListState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ArticleListView::showTotals);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ArticleListView::showTotals);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ArticleListView::showTotals);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ArticleListView::showTotals);
    connect(m_labelSearch, &QLineEdit::textChanged, this, &ArticleListView::applyFilters);
    connect(m_dateSearch, &QLineEdit::textChanged, this, &ArticleListView::applyFilters);
    m_model->setList(std::move(list));
    if (const std::shared_ptr<ShopSync> sync = m_lines->store()->sync()) {
        m_model->setWaitingLines(sync->state().value().lines);
        m_syncSubscription =
            sync->state().subscribe([model = QPointer<ArticleTableModel>(m_model)](const SyncState& state) {
                if (model)
                    model->setWaitingLines(state.lines);
            });
    }
}

ArticleListView::~ArticleListView() {
    if (const std::shared_ptr<ShopSync> sync = m_lines->store()->sync())
        sync->state().unsubscribe(m_syncSubscription);
}

void ArticleListView::searchLabel(const QString& label) {
    m_labelSearch->setText(label);
    m_labelSearch->setFocus(Qt::OtherFocusReason);
}

// The label and date searches above the list.
void ArticleListView::buildFilterBar() {
    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("filterBar"));
    auto* filters = new QHBoxLayout(m_filterBar);
    filters->setContentsMargins(8, 8, 8, 8);
    filters->setSpacing(10);
    m_labelSearch = searchField(QStringLiteral("labelSearch"), tr("Rechercher par libellé"),
                                Theme::Icon::search, m_filterBar);
    m_dateSearch = searchField(QStringLiteral("dateSearch"), tr("Rechercher par date"), Theme::Icon::calendar,
                               m_filterBar);
    m_labelSearch->installEventFilter(this);
    m_dateSearch->setReadOnly(true);
    m_dateSearch->setCursor(Qt::PointingHandCursor);
    m_dateSearch->installEventFilter(this);
    // "×" empties the date search (the field is read-only: the usual clear button does not show).
    auto* clearDate =
        m_dateSearch->addAction(Theme::icon(Theme::Icon::close, Theme::grey), QLineEdit::TrailingPosition);
    clearDate->setObjectName(QStringLiteral("clearDateSearch"));
    clearDate->setToolTip(tr("Effacer la date"));
    clearDate->setVisible(false);
    connect(clearDate, &QAction::triggered, m_dateSearch, &QLineEdit::clear);
    connect(m_dateSearch, &QLineEdit::textChanged, clearDate,
            [clearDate](const QString& text) { clearDate->setVisible(!text.isEmpty()); });
    filters->addWidget(m_labelSearch, 1);
    filters->addWidget(m_dateSearch, 1);
}

// The table, its header (sorting, the user's column widths) and its buttons' column.
void ArticleListView::buildTable() {
    m_model = new ArticleTableModel(m_params.typeCode, m_params.criticalOnly, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("articleTable"));
    m_table->setAccessibleName(m_params.formTitle.isEmpty() ? tr("Articles") : m_params.formTitle);
    m_table->setHorizontalHeader(new ListHeader(m_table));
    // Labels often share their start ("Farine de blé T55", "Farine de blé T65"): a long one is cut
    // in its middle, where they differ.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->setVisible(false);
    // Every row has the same height: nothing ever measures a million rows.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive); // the user widens a column by its edge
    // The label column takes the width the others leave (see shareColumnWidths), never the last one.
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(40);
    // A click on a column title sorts by it, again the other way; the buttons' column does not.
    // (A header of one's own is not clickable until told: QTableView makes only its own so.)
    header->setSectionsClickable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    m_table->setSortingEnabled(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int section, Qt::SortOrder) {
        if (section >= 0 && section < m_model->columnCount() &&
            m_model->columnKind(section) == ArticleTableModel::Actions)
            QMetaObject::invokeMethod(
                this,
                [this, header] { header->setSortIndicator(m_model->sortColumn(), m_model->sortOrder()); },
                Qt::QueuedConnection);
    });
    // A column's edge dragged, or double-clicked: the user's widths from then on.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!m_sharingColumns && QGuiApplication::mouseButtons() != Qt::NoButton)
            m_userColumnWidths = true;
    });
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this] { m_userColumnWidths = true; });
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    // Tab goes on to the next field, never from cell to cell.
    m_table->setTabKeyNavigation(false);
    // The whole row of the current cell is highlighted: a Delete hits the line one sees.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ArticleListView::followCurrentRow);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ArticleListView::followCurrentRow);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ArticleListView::followCurrentRow);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ArticleListView::followCurrentRow);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ArticleListView::followCurrentRow);
    if (m_params.typeCode >= 0) {
        const int actions = m_model->columnCount() - 1;
        auto* delegate = new ActionsDelegate(m_table);
        m_table->setItemDelegateForColumn(actions, delegate);
        header->setSectionResizeMode(actions, QHeaderView::Fixed);
        header->resizeSection(actions, 100);
        connect(delegate, &ActionsDelegate::editRequested, this, [this](int r) {
            if (m_panel)
                m_panel->editLine(m_model->lineAt(r));
        });
        connect(delegate, &ActionsDelegate::deleteRequested, this,
                [this](int r) { confirmDelete(m_model->lineAt(r)); });
        // A row's menu (right click, the Menu key, Shift+F10): change, delete, its history.
        m_table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            const QModelIndex index =
                m_table->indexAt(at).isValid() ? m_table->indexAt(at) : m_table->currentIndex();
            if (index.isValid())
                showLineMenu(index.row(), m_table->viewport()->mapToGlobal(at));
        });
        auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), m_table, nullptr, nullptr,
                                      Qt::WidgetShortcut);
        connect(menuKey, &QShortcut::activated, this, [this] {
            const QModelIndex current = m_table->currentIndex();
            if (current.isValid())
                showLineMenu(current.row(),
                             m_table->viewport()->mapToGlobal(m_table->visualRect(current).bottomLeft()));
        });
    }
    m_table->setMinimumHeight(kRowHeight * 3);
    // An empty list says what to do, in the table's place for rows.
    m_emptyText = new QLabel(m_table->viewport());
    m_emptyText->setObjectName(QStringLiteral("emptyListText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->hide();
}

void ArticleListView::showLineMenu(int row, const QPoint& at) {
    const Article line = m_model->lineAt(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lineMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* edit = menu->addAction(tr("Modifier"));
    edit->setObjectName(QStringLiteral("editLineAction"));
    edit->setShortcut(QKeySequence(Qt::Key_F2));
    QAction* remove = menu->addAction(tr("Supprimer"));
    remove->setObjectName(QStringLiteral("deleteLineAction"));
    remove->setShortcut(QKeySequence::Delete);
    menu->addSeparator();
    QAction* history = menu->addAction(tr("Historique de la ligne"));
    history->setObjectName(QStringLiteral("lineHistoryAction"));
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(edit, &QAction::triggered, this, [this, line] {
        if (m_panel)
            m_panel->editLine(line);
    });
    connect(remove, &QAction::triggered, this, [this, line] { confirmDelete(line); });
    connect(history, &QAction::triggered, this, [this, line] {
        if (line.id)
            emit lineHistoryRequested(*line.id);
    });
    menu->popup(at);
}

QString ArticleListView::emptyText() const {
    if (!m_labelSearch->text().isEmpty() || !m_dateSearch->text().isEmpty())
        return tr("Aucune ligne ne correspond à la recherche.");
    if (m_params.criticalOnly)
        return tr("Aucun article en stock critique.");
    switch (m_params.typeCode) {
    case EntryLine:
        return tr("Aucun article pour l’instant : tapez un libellé à droite.");
    case PurchaseLine:
        return tr("Aucun achat pour l’instant : tapez un libellé à droite.");
    case SaleLine:
        return tr("Aucune vente pour l’instant : tapez un libellé à droite.");
    default:
        return tr("Aucun article pour l’instant : ajoutez-en dans « Inventaires ».");
    }
}

// In place of the table when a load fails: why, and a way to try again.
void ArticleListView::buildErrorPanel() {
    m_errorPanel = new QWidget(this);
    m_errorPanel->setObjectName(QStringLiteral("loadErrorPanel"));
    auto* errorLayout = new QVBoxLayout(m_errorPanel);
    m_errorText = new QLabel(m_errorPanel);
    m_errorText->setObjectName(QStringLiteral("loadErrorText"));
    m_errorText->setWordWrap(true);
    m_errorText->setTextFormat(Qt::PlainText);
    auto* retry = new QPushButton(tr("Réessayer"), m_errorPanel);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setProperty("raised", true);
    retry->setCursor(Qt::PointingHandCursor);
    errorLayout->addWidget(m_errorText);
    errorLayout->addWidget(retry, 0, Qt::AlignLeft);
    // A message of the window goes above the error, never over it.
    TransientMessage::keepClear(m_errorText);
    TransientMessage::keepClear(retry);
    errorLayout->addStretch();
    m_errorPanel->hide();
    connect(retry, &QPushButton::clicked, this, [this] { runDetached(reload()); });
}

// The entry form beside the list; the line being changed is highlighted, and Escape leaves the
// change (first the proposals).
void ArticleListView::buildEntryPanel(const std::shared_ptr<StockList>& list) {
    m_panel = new EntryPanel(m_params, m_lines, list, this);
    auto* leaveChange =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    leaveChange->setObjectName(QStringLiteral("leaveChangeShortcut"));
    leaveChange->setEnabled(false);
    connect(leaveChange, &QShortcut::activated, m_panel, [this] {
        if (m_panel->isProposing())
            m_panel->hideProposals();
        else
            m_panel->cancelEdit();
    });
    connect(m_panel, &EntryPanel::modeChanged, this, [this, leaveChange] {
        leaveChange->setEnabled(m_panel->isModifying());
        m_model->setMarkedLine(m_panel->isModifying() ? m_panel->currentLine().id : std::nullopt);
    });
}

FetchParams ArticleListView::fetchParams() const {
    FetchParams params;
    params.aggregate = m_params.aggregate;
    params.groupBy = m_params.groupBy;
    params.criticalOnly = m_params.criticalOnly;
    if (m_params.typeCode >= 0)
        params.type = m_params.typeCode;
    params.shopId = m_lines->shopId();
    return params;
}

void ArticleListView::focusFirstField() {
    if (m_panel)
        m_panel->focusLabel();
    else
        m_labelSearch->setFocus(Qt::OtherFocusReason);
}

bool ArticleListView::loadFailed() const {
    return !m_errorPanel->isHidden();
}

bool ArticleListView::isLoading() const {
    return m_model->list()->state() == StockList::State::Loading;
}

QCoro::Task<> ArticleListView::reload() {
    auto reloading = m_lines->reload(m_model->list());
    co_await std::move(reloading);
}

void ArticleListView::showTotals() {
    // Counts and sums only once every row is in: those of the first rows would be wrong.
    const bool complete = m_model->list()->state() == StockList::State::Complete;
    m_shownTotals->setText(complete ? m_model->shownTotalsText() : figuresPendingText());
    if (m_total)
        m_total->setText(complete ? tr("Valeur Total ") + formatAmount(m_model->totalValue()) +
                                        ArticleTableModel::uncountedText(m_model->list()->uncountedRows())
                                  : figuresPendingText());
    const bool empty = complete && m_model->rowCount() == 0;
    if (empty) {
        m_emptyText->setText(emptyText());
        m_emptyText->setGeometry(m_table->viewport()->rect().adjusted(16, 0, -16, 0));
    }
    m_emptyText->setVisible(empty);
}

QString ArticleListView::figuresPendingText() const {
    return m_model->list()->counting() ? tr(kFiguresCounting) : tr(kFiguresLoading);
}

void ArticleListView::showListState() {
    const StockList& list = *m_model->list();
    m_loading->setVisible(list.state() == StockList::State::Loading);
    showTotals(); // the list's sums are whole once a write's change is all in
    // A list that could not be read has no sums to show (those of its former rows may be wrong).
    const bool failed = list.state() == StockList::State::Failed;
    m_shownTotals->setVisible(!failed);
    if (m_total)
        m_total->setVisible(!failed);
    if (list.state() == StockList::State::Loading)
        return;
    // Each load is reported once; a write's change after it only shows.
    const bool newLoad = m_reportedGeneration != list.generation();
    m_reportedGeneration = list.generation();
    if (list.state() == StockList::State::Failed) {
        if (newLoad)
            showLoadFailure(list.failure());
        return;
    }
    m_errorPanel->hide();
    m_table->show();
    if (newLoad) {
        if (list.unreadable() > 0)
            TransientMessage::showFailure(
                this, tr("⚠️ %1 ligne(s) illisible(s) dans la base n'ont pas pu être affichées.")
                          .arg(list.unreadable()));
        logLine(QStringLiteral("voici la taille des articles"));
        logLine(QString::number(list.rowCount()));
        logLine(QStringLiteral("fin -----------------"));
    }
    emit linesShown();
}

void ArticleListView::showLoadFailure(const QString& reason) {
    logLine(QStringLiteral("❌ Échec du chargement des lignes : ") + reason);
    m_errorText->setText(tr("Impossible de charger les lignes.\n") + reason);
    m_table->hide();
    m_errorPanel->show();
    // A failure told just before (a save that failed when the server went away) stays readable:
    // the panel says why the list is not shown.
    const TransientMessage* shown = TransientMessage::current(this);
    if (!shown || !shown->isFailure())
        TransientMessage::showFailure(this, tr("❌ Échec du chargement : ") + reason);
    emit linesFailed();
}

void ArticleListView::applyFilters() {
    m_model->applyFilters(m_labelSearch->text(), m_dateSearch->text());
}

QString ArticleListView::searchesText() const {
    QStringList searches;
    if (!m_labelSearch->text().isEmpty())
        searches << QStringLiteral("« ") + m_labelSearch->text() + QStringLiteral(" »");
    if (!m_dateSearch->text().isEmpty())
        searches << m_dateSearch->text();
    return searches.join(QStringLiteral(" · "));
}

void ArticleListView::pickFilterDate() {
    // A day, or a range: the second date is the last day ("Annuler" keeps the one day).
    const auto from = DatePicker::current().pickDate(
        this, tr("Rechercher à partir du…"), QDate::currentDate(), QDate(2000, 1, 1), QDate(2100, 1, 1));
    if (!from)
        return;
    const auto to = DatePicker::current().pickDate(this, tr("… jusqu’au (Annuler : ce seul jour)"), *from,
                                                   *from, QDate(2100, 1, 1));
    QString text = LocalDateTime::dayText(*from);
    if (to && *to > *from)
        text += QString::fromUtf8(ArticleTableModel::kDateRangeSeparator) + LocalDateTime::dayText(*to);
    m_dateSearch->setText(text);
    applyFilters();
}

QString ArticleListView::lineText(const Article& line) {
    // The quantity as the list shows it: a sale's sold quantity.
    const QString quantity = QString::number(shownQuantity(line.quantite, line.type == SaleLine));
    const QString day = LocalDateTime::dayText(line.date.date());
    switch (line.type) {
    case SaleLine:
        return tr("vente de %1 du %2").arg(quantity, day);
    case PurchaseLine:
        return tr("achat de %1 du %2").arg(quantity, day);
    default:
        return tr("inventaire de %1 du %2").arg(quantity, day);
    }
}

void ArticleListView::confirmDelete(const Article& line) {
    // One delete per question: a second click (or Enter) while it runs does nothing.
    Confirmation::current().askToRemove(
        this,
        tr("Voulez-vous vraiment supprimer cet article : ") + line.libelle + QStringLiteral(" — ") +
            lineText(line) + QStringLiteral("?"),
        [self = QPointer<ArticleListView>(this), line](QPointer<QWidget> question) {
            if (self)
                runDetached(self->deleteConfirmed(line, std::move(question)));
        });
}

QCoro::Task<> ArticleListView::deleteConfirmed(Article line, QPointer<QWidget> dialog) {
    QPointer<QWidget> window = this->window();
    std::shared_ptr<StockLines> lines = m_lines;
    QString failure;
    try {
        auto removing = lines->remove(line.id.value_or(0));
        co_await std::move(removing);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (dialog)
        dialog->close();
    if (!failure.isEmpty()) {
        reportFailure(window, tr("❌ Échec de la suppression : ") + failure);
        co_return;
    }
    // For a few seconds the line can be put back as it was, with its id.
    TransientMessage::showWithAction(
        window, tr("Ligne supprimée : ") + line.libelle, tr("Annuler"),
        [line, window, lines] { runDetached(putBackLine(line, lines, window)); });
    // Ctrl+Z puts the line back while the message shows, as its "Annuler" does.
    if (TransientMessage* message = window ? TransientMessage::current(window) : nullptr)
        if (auto* undo = message->findChild<QPushButton*>(QStringLiteral("messageActionButton"))) {
            auto* shortcut = new QShortcut(QKeySequence::Undo, message);
            shortcut->setObjectName(QStringLiteral("undoDeleteShortcut"));
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, undo, &QPushButton::click);
        }
}

void ArticleListView::followCurrentRow() {
    const QModelIndex current = m_table->currentIndex();
    m_model->setCurrentRow(current.isValid() ? current.row() : -1);
}

void ArticleListView::fitToWindow() {
    const QWidget* top = window();
    m_filterBar->setFixedWidth(top->width() / 2);
    // On a small screen the form gives the list some of its width.
    if (m_panel) {
        const int width = top->width() < 1000 ? 260 : 300;
        m_panel->setFixedWidth(width);
        // Room for the scroll bar a low window gives the form.
        m_panelScroll->setFixedWidth(width + m_panelScroll->verticalScrollBar()->sizeHint().width());
    }
    // As high as its rows at most; the layout gives it the room left, and higher tables scroll.
    // (A fixed height would hold the window at that height.)
    const int rows = m_table->horizontalHeader()->sizeHint().height() + 2 +
                     static_cast<int>(qMin<qint64>(m_model->rowCount(), 100'000)) * kRowHeight;
    m_table->setMaximumHeight(qMax(rows, m_table->minimumHeight()));
    // The columns share the table's width, again as the window changes, until the user sets a
    // column's width: then the user's widths stay. Room is kept for the vertical scroll bar, which
    // comes with the rows.
    const int width =
        m_table->viewport()->width() - m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (!m_userColumnWidths && m_table->isVisible() && width > 300) {
        m_sharingColumns = true;
        shareColumnWidths(width);
        m_sharingColumns = false;
    }
}

void ArticleListView::shareColumnWidths(int width) {
    QHeaderView* header = m_table->horizontalHeader();
    // Each column as wide as its title or a typical cell (a date, a number) needs; the label
    // takes the rest. On a narrow window the label gives way first, then the others together
    // (their cells end with "…", whole on hover).
    // A date or a line's number cut is no use: those keep their width, the others share.
    const auto keepsWidth = [this](int c) {
        const auto kind = m_model->columnKind(c);
        return kind == ArticleTableModel::Date || kind == ArticleTableModel::Id;
    };
    const QFontMetrics cells = m_table->fontMetrics();
    const QFontMetrics titles = header->fontMetrics();
    const int padding = 28; // the cell's margins and the sort arrow
    std::vector<int> needs(static_cast<size_t>(m_model->columnCount()), 0);
    int label = -1, needed = 0, fixed = 0, kept = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const auto kind = m_model->columnKind(c);
        if (header->sectionResizeMode(c) == QHeaderView::Fixed) {
            fixed += header->sectionSize(c);
            continue;
        }
        if (kind == ArticleTableModel::Label) {
            label = c;
            continue;
        }
        const QString typical = kind == ArticleTableModel::Date     ? QStringLiteral("0000-00-00")
                                : kind == ArticleTableModel::Id     ? QStringLiteral("000000")
                                : kind == ArticleTableModel::Status ? LineStatus::textOf(LineStatus::Critical)
                                                                    : QStringLiteral("00,000.00");
        const int need = std::max(titles.horizontalAdvance(
                                      m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()),
                                  cells.horizontalAdvance(typical)) +
                         padding;
        needs[static_cast<size_t>(c)] = need;
        needed += need;
        if (keepsWidth(c))
            kept += need;
    }
    const int labelWidth = std::max(width - fixed - needed, std::min(width / 4, 160));
    const int rest = std::max(0, width - fixed - labelWidth - kept);
    const int sharing = needed - kept;
    int others = fixed;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (header->sectionResizeMode(c) == QHeaderView::Fixed || c == label)
            continue;
        const int need = needs[static_cast<size_t>(c)];
        header->resizeSection(
            c, keepsWidth(c) || sharing <= rest
                   ? need
                   : std::max(header->minimumSectionSize(), need * rest / std::max(1, sharing)));
        others += header->sectionSize(c);
    }
    // The label has what is left, so that the columns fill the table without a scroll bar.
    if (label >= 0)
        header->resizeSection(label, std::max(width - others, header->minimumSectionSize()));
}

void ArticleListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToWindow();
}

void ArticleListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitToWindow(); // a list put in a shown screen is sized before it shows
}

bool ArticleListView::eventFilter(QObject* watched, QEvent* event) {
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize && m_emptyText)
        m_emptyText->setGeometry(m_table->viewport()->rect().adjusted(16, 0, -16, 0));
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::ToolTip) {
        // A text cut by its column shows whole in a tooltip.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_table->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        const int room = m_table->visualRect(index).width() -
                         2 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 4;
        if (index.isValid() && !text.isEmpty() && m_table->fontMetrics().horizontalAdvance(text) > room)
            QToolTip::showText(help->globalPos(), text, m_table->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    if ((watched == m_labelSearch || watched == m_dateSearch) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !static_cast<QLineEdit*>(watched)->text().isEmpty()) {
        // Escape empties the search that has the focus (once empty, Escape goes on to the window).
        static_cast<QLineEdit*>(watched)->clear();
        return true;
    }
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        // Ctrl+↑ / Ctrl+↓ sort by the current cell's column, up or down (as a click on its title).
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_table->currentIndex();
        if (key->modifiers() == Qt::ControlModifier &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && current.isValid() &&
            m_model->columnKind(current.column()) != ArticleTableModel::Actions) {
            m_table->horizontalHeader()->setSortIndicator(
                current.column(), key->key() == Qt::Key_Up ? Qt::AscendingOrder : Qt::DescendingOrder);
            return true;
        }
    }
    if (watched == m_dateSearch) {
        const bool clicked = event->type() == QEvent::MouseButtonRelease;
        const bool key =
            event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter ||
                                                  static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space);
        if (clicked || key) {
            pickFilterDate();
            return true;
        }
    }
    if (watched == m_table && event->type() == QEvent::KeyPress && m_params.typeCode >= 0) {
        // Keyboard access to the row buttons: Enter or F2 edits, Delete deletes the current row.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = m_table->currentIndex();
        if (current.isValid()) {
            if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && m_panel) {
                m_panel->editLine(m_model->lineAt(current.row()));
                return true;
            }
            if (key == Qt::Key_Delete) {
                confirmDelete(m_model->lineAt(current.row()));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
