/*
 * Takes the rows a list shows out of the program as a CSV file, a PDF or a printed report. A PDF
 * or a print is made in one go on the calling thread, from a ListReport content built before
 * drawing. A CSV goes through an object that start creates: copySlice gathers the rows over
 * several turns of the event loop, write hands them to a pool thread, and finish announces the
 * result and has the object delete itself. The model is read only on the thread that owns the
 * export; the pool task works on copies and posts its news back.
 */
#include "screens/stock/ListExport.h"

#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/WholeFileWriter.h"
#include "db/BackupNames.h"
#include "model/CsvFormat.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ArticleTableModel.h"
#include "screens/stock/ListReport.h"
#include "store/ShopOperations.h"
#include "ui/Pickers.h"
#include "ui/RunShown.h"
#include "ui/TransientMessage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

QString ListExport::downloadPath(const QString& shopName, const QString& listName, const QDate& day,
                                 const QString& extension) {
    const QString downloads = Paths::downloadsDirectory();
    // An empty path is the sign that there is no downloads folder. Callers have to test for it
    // before writing: writeReportPdf throws, start ends the export with an error.
    if (downloads.isEmpty())
        return QString();
    QDir().mkpath(downloads);
    return Paths::unusedName(Paths::join(downloads, safeFileNamePart(shopName) + QLatin1Char('_') +
                                                        safeFileNamePart(listName) + QLatin1Char('_') +
                                                        day.toString(QStringLiteral("yyyy-MM-dd"))),
                             extension);
}

QString ListExport::csvPath(const QString& shopName, const QString& listName, const QDate& day) {
    return downloadPath(shopName, listName, day, QStringLiteral(".csv"));
}

bool ListExport::reportWanted(const ArticleListView& view, QWidget* window) {
    // Rounds up, so a last page that is only partly filled counts. Exactly 50 full pages pass
    // without a question; one row more makes 51 and the user is asked.
    const int pages = (view.model()->rowCount() + ListReport::kRowsPerPage - 1) / ListReport::kRowsPerPage;
    if (pages <= kPagesWithoutAsking)
        return true;
    return Confirmation::current().confirm(
        window, tr("Rapport long"),
        tr("Le rapport fera %1 pages ; la fenêtre attendra pendant qu’il se fait. Continuer ? "
           "(Une recherche le raccourcit.)")
            .arg(pages),
        tr("Continuer"));
}

QString ListExport::writePdf(const ArticleListView& view, const QString& shopName, const QString& listName) {
    return writeReportPdf(ListReport::fromModel(*view.model(), shopName, listName, view.searchesText(),
                                                Clock::current().now().date()));
}

// Blocks until the file is written. Failures leave as exceptions with a translated text, which
// writeShown catches and shows.
QString ListExport::writeReportPdf(const ListReport::Content& content) {
    QString path = downloadPath(content.shop, content.list, content.day, QStringLiteral(".pdf"));
    if (path.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate("ListExport", "dossier des téléchargements introuvable")
                .toStdString());
    // Drawn in memory, then written whole and checked: a full disk never leaves a cut document.
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer is read below, so the document is
        // complete by then.
        QPdfWriter writer(&document);
        writer.setTitle(content.shop + QStringLiteral(" — ") + content.list);
        writer.setCreator(QStringLiteral("Boutiquier"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(150);
        if (!ListReport::paint(content, writer))
            throw std::runtime_error(
                QCoreApplication::translate("ListExport", "le rapport n'a pas pu être dessiné")
                    .toStdString());
    }
    if (const QString error = WholeFileWriter::writeAll(path, document.data()); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return path;
}

void ListExport::print(const ArticleListView& view, const QString& shopName, const QString& listName,
                       QWidget* window) {
    // The rows as they are when the user asks: the dialog lets the event loop run meanwhile.
    printReport(ListReport::fromModel(*view.model(), shopName, listName, view.searchesText(),
                                      Clock::current().now().date()),
                window);
}

void ListExport::printReport(const ListReport::Content& content, QWidget* window) {
    QPrinter printer;
    printer.setDocName(content.shop + QStringLiteral(" — ") + content.list);
    QPrintDialog dialog(&printer, window);
    dialog.setWindowTitle(tr("Imprimer"));
    // Closing the dialog without accepting is a choice, not a failure: nothing is drawn and no
    // message appears.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!ListReport::paint(content, printer))
        TransientMessage::show(window, tr("❌ Échec de l'impression : l'imprimante ne répond pas"),
                               TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
}

ListExport::MenuActions ListExport::addMenu(QPushButton* button) {
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("exportMenu"));
    MenuActions actions{menu->addAction(tr("Fichier CSV (tableur)")), menu->addAction(tr("Document PDF")),
                        menu->addAction(tr("Imprimer…"))};
    actions.csv->setObjectName(QStringLiteral("exportCsvAction"));
    actions.pdf->setObjectName(QStringLiteral("exportPdfAction"));
    actions.print->setObjectName(QStringLiteral("printAction"));
    // Alt+E opens the menu, Ctrl+P prints, while the button shows.
    actions.print->setShortcut(QKeySequence::Print);
    // Qt only fires a shortcut through a widget that is visible, and the menu is hidden until
    // opened. Adding the action to the button as well is what makes Ctrl+P work with the menu
    // closed.
    button->addAction(actions.print);
    auto* openMenu = new QAction(button);
    openMenu->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    QObject::connect(openMenu, &QAction::triggered, button, &QPushButton::showMenu);
    button->addAction(openMenu);
    button->setMenu(menu);
    return actions;
}

// Calls `write` before returning, so a callback may capture the caller's locals by reference. The
// exception text is read back as UTF-8, the encoding toStdString gave it.
void ListExport::writeShown(QWidget* window, const std::function<QString()>& write) {
    try {
        const QString path = write();
        logLine(QStringLiteral("Export réussi ✅ : ") + Paths::shown(path));
        TransientMessage::show(window, tr("Export réussi ✅ : ") + Paths::shown(path));
    } catch (const std::exception& error) {
        reportFailure(window, tr("❌ Échec de l'export : ") + QString::fromUtf8(error.what()));
    }
}

// The list, its name and the shop are asked for at each click, not when the menu is attached, so
// one button can serve whichever list is showing. With no list or no selected shop the click does
// nothing.
void ListExport::attachMenu(QPushButton* button, std::function<ArticleListView*()> shown,
                            std::function<QString()> listName) {
    const MenuActions actions = addMenu(button);
    QObject::connect(actions.csv, &QAction::triggered, button, [button, shown, listName] {
        ArticleListView* view = shown();
        const auto shop = currentBoutique();
        // No question about length here, unlike the two report actions: the CSV export does not
        // hold the window while it runs.
        if (view && shop)
            start(view->model(), button->window(), shop->nom, listName());
    });
    QObject::connect(actions.pdf, &QAction::triggered, button, [button, shown, listName] {
        ArticleListView* view = shown();
        const auto shop = currentBoutique();
        if (!view || !shop)
            return;
        QWidget* window = button->window();
        if (reportWanted(*view, window))
            writeShown(window, [&] { return writePdf(*view, shop->nom, listName()); });
    });
    QObject::connect(actions.print, &QAction::triggered, button, [button, shown, listName] {
        ArticleListView* view = shown();
        const auto shop = currentBoutique();
        if (view && shop && reportWanted(*view, button->window()))
            print(*view, shop->nom, listName(), button->window());
    });
}

// The returned object deletes itself once finished, so a caller must not keep the bare pointer
// beyond the `finished` signal.
ListExport* ListExport::start(ArticleTableModel* model, QWidget* window, const QString& shopName,
                              const QString& listName) {
    auto* exporting =
        new ListExport(model, window, csvPath(shopName, listName, Clock::current().now().date()));
    if (exporting->m_path.isEmpty()) {
        // Even this immediate failure waits for the event loop, which gives the caller time to
        // connect to `finished` before it is emitted.
        QTimer::singleShot(0, exporting,
                           [exporting] { exporting->finish(tr("dossier des téléchargements introuvable")); });
        return exporting;
    }
    QTimer::singleShot(0, exporting, &ListExport::copySlice);
    return exporting;
}

// Without a window the model becomes the parent, and the export then ends with the list.
ListExport::ListExport(ArticleTableModel* model, QWidget* window, QString path)
    // The export belongs to the window, not to the list: a list closed while its rows are written
    // (another tab) lets the export end and say so, and the progress window goes with it.
    : QObject(window ? static_cast<QObject*>(window) : model), m_model(model), m_window(window),
      m_path(std::move(path)) {
    // Any change of the shown rows while they are copied: the copy starts again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { m_changed = true; });
    // The scale is shared by the two stages: copying the rows fills 0 to 50, writing the file 50
    // to 100.
    m_progress = new QProgressDialog(tr("Export en cours…"), QString(), 0, 100, window);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(tr("Export"));
    m_progress->setCancelButton(nullptr);
    m_progress->setMinimumDuration(300);
    // Otherwise the dialog would hide on reaching 100, while the last rows are written but the
    // file is not yet committed.
    m_progress->setAutoClose(false);
    m_progress->setValue(0);
}

ListExport::~ListExport() {
    delete m_progress; // a progress window never outlives its export
}

void ListExport::copySlice() {
    if (!m_model)
        return finish(tr("la liste a été fermée"));
    // Rows copied before a change may no longer match the order or content of the list, so they
    // are all dropped rather than mixed with newer ones.
    if (m_changed) {
        m_changed = false;
        m_rows.clear();
    }
    const int count = m_model->rowCount();
    if (m_rows.empty())
        m_rows.reserve(static_cast<size_t>(count));
    // The number of rows already copied is also the place to resume from. For 120,000 rows the
    // slices end at 50,000, 100,000 and 120,000, and the progress shows 20, 41 and 50.
    const int from = static_cast<int>(m_rows.size());
    const int to = std::min(count, from + kSliceRows);
    for (int row = from; row < to; ++row)
        m_rows.push_back(m_model->lineAt(row));
    if (m_progress)
        m_progress->setValue(count > 0 ? 50 * to / count : 50);
    if (to < count) {
        // Going back to the event loop lets the window repaint and lets list changes arrive, to be
        // seen through m_changed at the next slice.
        QTimer::singleShot(0, this, &ListExport::copySlice);
        return;
    }
    // Called in the same turn as the last slice, so no change can slip in between. An empty list
    // arrives here at once and gives a file holding only the titles.
    write();
}

void ListExport::write() {
    std::vector<ArticleTableModel::Column> columns;
    QStringList titles;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const ArticleTableModel::Column column = m_model->columnKind(c);
        if (column == ArticleTableModel::Actions)
            continue;
        // Columns and titles must grow together: each row's cells are built from `columns` in the
        // same order, and a mismatch would shift them under the wrong title.
        columns.push_back(column);
        titles << Csv::text(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    // A list of one kind has its amounts in the file too (the screen sums them under the list).
    if (m_model->columnOf(ArticleTableModel::Amount) < 0) {
        columns.push_back(ArticleTableModel::Amount);
        titles << Csv::text(StockColumns::title(StockColumn::Amount));
    }
    // The export can be destroyed with its window while the pool thread is still writing. The task
    // therefore carries this guarded pointer and its own copies, never `this`.
    QPointer<ListExport> self(this);
    // The transfers' lines say so in the file too (a copy: the list may change meanwhile).
    QHash<std::int64_t, QString> transfers = m_model->list() && m_model->typeCode() >= 0
                                                 ? m_model->list()->transfers()
                                                 : QHash<std::int64_t, QString>{};
    QThreadPool::globalInstance()->start([self, rows = std::move(m_rows), columns, titles, path = m_path,
                                          typeCode = m_model->typeCode(), transfers = std::move(transfers)] {
        // Queues the call on the application's thread. `self` is tested there, where the export is
        // also destroyed, so it cannot disappear between the test and the call.
        auto report = [self](auto call) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, call] {
                    if (self)
                        call(*self);
                },
                Qt::QueuedConnection);
        };
        // Each write, the flush and the rename are checked: a file cut short is never named.
        WholeFileWriter file(path);
        // The chain stops at the first step that fails, and `written` then keeps the row loop from
        // running.
        bool written =
            file.open() && file.write(Csv::kByteOrderMark) && file.write(Csv::line(titles).toUtf8());
        QString chunk;
        for (size_t i = 0; written && i < rows.size(); ++i) {
            QStringList cells;
            const QString* transfer = StockList::transferIn(transfers, rows[i]);
            for (const ArticleTableModel::Column column : columns)
                cells << StockColumns::csvCell(rows[i], column, typeCode, transfer);
            chunk += Csv::line(cells);
            // Text is gathered and written by blocks of 20,000 rows, and the second test flushes
            // the remainder. With 45,000 rows the writes fall after 20,000, 40,000 and 45,000,
            // showing 72, 94 and 100.
            if ((i + 1) % 20'000 == 0 || i + 1 == rows.size()) {
                written = file.write(chunk.toUtf8());
                chunk.clear();
                const int percent = 50 + static_cast<int>(50 * (i + 1) / rows.size());
                report([percent](ListExport& e) {
                    if (e.m_progress)
                        e.m_progress->setValue(percent);
                });
            }
        }
        // The commit is tried only if all the writes succeeded; after a failed one the error is
        // read straight away.
        const QString error = written && file.commit() ? QString() : file.error();
        report([error](ListExport& e) { e.finish(error); });
    });
}

// The common end of the export, for a missing folder, a closed list, a failed write or a success.
// An empty `error` means success.
void ListExport::finish(const QString& error) {
    // The dialog may go before or after the export: the guarded pointer turns null once it is
    // deleted, and the destructor's delete then does nothing.
    if (m_progress)
        m_progress->deleteLater();
    if (error.isEmpty()) {
        logLine(QStringLiteral("Export réussi ✅ : ") + Paths::shown(m_path));
        TransientMessage::show(m_window, tr("Export réussi ✅ : ") + Paths::shown(m_path));
    } else {
        logLine(QStringLiteral("❌ Échec de l'export : ") + error);
        TransientMessage::show(m_window, tr("❌ Échec de l'export : ") + error, TransientMessage::kFailureMs,
                               TransientMessage::Kind::Failure);
    }
    // Emitted before the deletion is requested, and that deletion is itself deferred, so connected
    // slots still find a live export. The path is empty on failure.
    emit finished(error.isEmpty() ? m_path : QString(), error);
    deleteLater();
}
