#include "screens/stock/ImportScreen.h"

#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "core/ReleaseOffThread.h"
#include "core/RunDetached.h"
#include "core/WholeFileWriter.h"
#include "db/DatabaseWorker.h"
#include "db/InsertProgress.h"
#include "model/AmountFormat.h"
#include "model/LabelFolding.h"
#include "screens/stock/ArticleListView.h"
#include "screens/stock/ImportPreviewModel.h"
#include "store/ImportRecord.h"
#include "store/StockLines.h"
#include "ui/AppBar.h"
#include "ui/PageStack.h"
#include "ui/ReadOnlyTable.h"
#include "ui/RunShown.h"
#include "ui/TransientMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

namespace {
// Object names of the column choices, indexed by CsvImport::Field: the order must follow that
// enum, or a choice would carry another field's name.
const char* const kChoiceNames[CsvImport::FieldCount] = {"mapLabel", "mapQuantity", "mapPrice", "mapDate",
                                                         "mapMinimum"};

// A count in the window's style ("1 204" in French, "1,204" in English).
QString count(std::size_t value) {
    return formatAmount(static_cast<double>(value));
}
} // namespace

ImportScreen::ImportScreen(std::shared_ptr<StockLines> lines, CsvImport file, QString listName,
                           QString filePath, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)), m_listName(std::move(listName)), m_import(std::move(file)),
      m_rows(std::make_shared<const std::vector<CsvImport::Row>>()), m_filePath(std::move(filePath)),
      m_saveKeyPrefix(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setObjectName(QStringLiteral("importScreen"));
    const std::int64_t type = m_import.type();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* bar = new AppBar(tr("Importer dans « %1 »").arg(m_listName), true, this);
    PageStack::popOnBack(this, bar);
    layout->addWidget(bar);

    m_fileText = new QLabel(this);
    m_fileText->setObjectName(QStringLiteral("importFileText"));
    m_fileText->setContentsMargins(12, 0, 12, 0);
    m_fileText->setText(
        tr("%1 — %2 ligne(s) · séparateur « %3 » · %4")
            .arg(QFileInfo(m_filePath).fileName(),
                 count(static_cast<std::size_t>(m_import.table().rows.size())),
                 m_import.table().separator == QLatin1Char('\t') ? tr("tabulation")
                                                                 : QString(m_import.table().separator),
                 m_import.table().windows1252 ? QStringLiteral("Windows-1252") : QStringLiteral("UTF-8")));
    layout->addWidget(m_fileText);

    // Which column goes to which field: the guess, the user's to change.
    auto* mapping = new QHBoxLayout;
    mapping->setContentsMargins(12, 0, 12, 0);
    for (int field = 0; field < CsvImport::FieldCount; ++field) {
        auto* caption =
            new QLabel(QCoreApplication::translate("CsvImport", CsvImport::kFieldNames[field]), this);
        auto* choice = new QComboBox(this);
        choice->setObjectName(QString::fromLatin1(kChoiceNames[field]));
        choice->setAccessibleName(caption->text());
        caption->setBuddy(choice);
        mapping->addWidget(caption);
        mapping->addWidget(choice, 1);
        m_choices.push_back(choice);
        // Only inventory lines carry a minimum.
        const bool shown = field != CsvImport::Minimum || type == EntryLine;
        caption->setVisible(shown);
        choice->setVisible(shown);
    }
    m_header = new QCheckBox(tr("La première ligne donne les titres"), this);
    m_header->setObjectName(QStringLiteral("importHeader"));
    mapping->addWidget(m_header);
    layout->addLayout(mapping);

    m_model = new ImportPreviewModel(type, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("importPreview"));
    m_table->setModel(m_model);
    makeReadOnlyTable(m_table, ArticleListView::kRowHeight);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 70);
    m_table->setColumnWidth(1, 300);
    m_table->setColumnHidden(5, type != EntryLine);
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    m_summary = new QLabel(tr("Chargement…"), this);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    buttons->addWidget(m_summary, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setAccessibleName(tr("Lignes écrites"));
    m_progress->setVisible(false);
    buttons->addWidget(m_progress, 1);
    m_cancel = new QPushButton(tr("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    m_confirm = new QPushButton(tr("Importer"), this);
    m_confirm->setObjectName(QStringLiteral("importConfirm"));
    m_confirm->setProperty("raised", true);
    m_confirm->setEnabled(false);
    m_confirmValid = new QPushButton(this);
    m_confirmValid->setObjectName(QStringLiteral("importValidConfirm"));
    m_confirmValid->setVisible(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirmValid);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    showMapping();
    for (QComboBox* choice : m_choices)
        connect(choice, &QComboBox::activated, this, &ImportScreen::mappingChosen);
    connect(m_header, &QCheckBox::toggled, this, &ImportScreen::mappingChosen);
    connect(m_cancel, &QPushButton::clicked, this, &ImportScreen::cancelClicked);
    connect(m_confirm, &QPushButton::clicked, this, [this] { runDetached(importRows(false)); });
    connect(m_confirmValid, &QPushButton::clicked, this, [this] { runDetached(importRows(true)); });
    runDetached(readShop());
}

ImportScreen::~ImportScreen() {
    // A page closed while its lines are written (the shop left): the write is stopped, nothing in.
    if (m_writing)
        m_writing->cancel();
}

void ImportScreen::cancelClicked() {
    if (m_writing) {
        m_writing->cancel();
        m_cancel->setEnabled(false);
        m_summary->setText(tr("Annulation…"));
        return;
    }
    if (PageStack* stack = PageStack::of(this))
        stack->pop();
}

void ImportScreen::showMapping() {
    const CsvImport::Mapping& mapping = m_import.mapping();
    // setChecked emits toggled when the state changes, which would run mappingChosen while the
    // choices below still hold their old items.
    const QSignalBlocker blockHeader(m_header);
    m_header->setChecked(mapping.header);
    for (int field = 0; field < CsvImport::FieldCount; ++field) {
        QComboBox* choice = m_choices[static_cast<std::size_t>(field)];
        const QSignalBlocker block(choice);
        choice->clear();
        // Each item carries its column number as data, and -1 means that the field takes no
        // column. This first item shifts the others by one, so column 2 is item 3; that is why the
        // current item is looked up by its data and not set by the column number.
        choice->addItem(tr("— aucune —"), -1);
        for (int column = 0; column < m_import.columnCount(); ++column)
            choice->addItem(m_import.columnName(column), column);
        choice->setCurrentIndex(choice->findData(mapping.columns[static_cast<std::size_t>(field)]));
    }
}

void ImportScreen::mappingChosen() {
    CsvImport::Mapping mapping;
    mapping.header = m_header->isChecked();
    for (int field = 0; field < CsvImport::FieldCount; ++field)
        mapping.columns[static_cast<std::size_t>(field)] =
            m_choices[static_cast<std::size_t>(field)]->currentData().toInt();
    const bool headerChanged = mapping.header != m_import.mapping().header;
    m_import.setMapping(mapping);
    if (headerChanged)
        showMapping(); // the columns' names come from the first row, or not
    runDetached(readRows());
}

QCoro::Task<> ImportScreen::readShop() {
    QPointer<ImportScreen> self(this);
    const std::shared_ptr<ShopStore> store = m_lines->store();
    FetchParams inventory;
    inventory.type = EntryLine;
    inventory.shopId = store->shopId();
    CsvImport::KnownLabels shop;
    try {
        // The shop's labels and its inventory lines, read in one job.
        auto reading = store->run([inventory](StockStore& stockStore) {
            CsvImport::KnownLabels read;
            read.labels = stockStore.labels();
            for (const Article& line : stockStore.fetch(inventory).lines)
                read.inventoryIdentities.insert(labelIdentity(line.libelle));
            return read;
        });
        shop = co_await std::move(reading);
    } catch (...) {
        if (self) {
            m_summary->setText(
                tr("Lignes de la boutique illisibles : %1").arg(errorText(std::current_exception())));
            reportFailure(window(), tr("❌ Import impossible : ") + errorText(std::current_exception()));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_shop = std::move(shop);
    auto rows = readRows();
    co_await std::move(rows);
}

QCoro::Task<> ImportScreen::readRows() {
    QPointer<ImportScreen> self(this);
    const std::uint64_t asked = ++m_rowsAsked;
    m_ready = false;
    m_confirm->setEnabled(false);
    m_confirmValid->setEnabled(false);
    m_summary->setText(tr("Lecture des lignes…"));
    struct Read {
        std::shared_ptr<const std::vector<CsvImport::Row>> rows;
        std::size_t refused = 0;
    };
    auto reading =
        ImportWorker::instance().run([import = m_import, shop = m_shop, now = Clock::current().now()] {
            auto rows = std::make_shared<const std::vector<CsvImport::Row>>(import.readRows(shop, now));
            const auto refused = static_cast<std::size_t>(std::count_if(
                rows->begin(), rows->end(), [](const CsvImport::Row& row) { return !row.article; }));
            return Read{std::move(rows), refused};
        });
    Read read;
    try {
        read = co_await std::move(reading);
    } catch (...) {
        if (self && asked == m_rowsAsked) {
            m_summary->setText(
                tr("Lignes du fichier illisibles : %1").arg(errorText(std::current_exception())));
            reportFailure(window(), tr("❌ Import impossible : ") + errorText(std::current_exception()));
        }
        co_return;
    }
    if (!self || asked != m_rowsAsked)
        co_return; // gone, or the columns changed again meanwhile
    m_model->setRows(nullptr);
    // The former rows are freed off the window's thread (a million of them take a while).
    const std::size_t former = m_rows->size();
    releaseOffThread(std::exchange(m_rows, std::move(read.rows)), former);
    m_refused = read.refused;
    m_ready = true;
    showRows();
}

void ImportScreen::showRows() {
    if (!m_ready)
        return;
    m_model->setRows(m_rows.get());
    const std::vector<CsvImport::Row>& rows = *m_rows;
    const std::size_t ready = rows.size() - m_refused;
    if (m_refused > 0)
        m_summary->setText(
            tr("%1 ligne(s) prête(s) · %2 illisible(s), marquée(s) en rouge : changez les colonnes, "
               "ou importez les lignes valides (les autres iront dans un fichier à corriger)")
                .arg(count(ready), count(m_refused)));
    else
        m_summary->setText(tr("%1 ligne(s) prête(s)").arg(count(ready)));
    m_confirm->setText(m_refused > 0 ? tr("Importer") : tr("Importer %1 ligne(s)").arg(count(ready)));
    m_confirm->setEnabled(m_refused == 0 && ready > 0 && !m_importing);
    m_confirmValid->setText(tr("Importer les %1 lignes valides").arg(count(ready)));
    m_confirmValid->setVisible(m_refused > 0 && ready > 0);
    m_confirmValid->setEnabled(!m_importing);
    // The first row that does not read, in view.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].article) {
            m_table->scrollTo(m_model->index(static_cast<int>(r), 0));
            break;
        }
}

namespace {
// The refused rows in a file beside the imported one (else in the downloads); its path, or the
// error. Any thread.
QString writeRefusedRows(const QByteArray& bytes, const QString& importedPath, QString& error) {
    const QFileInfo imported(importedPath);
    const QString name = imported.completeBaseName() + ImportScreen::tr("_à_corriger");
    QStringList folders{imported.absolutePath()};
    if (const QString downloads = Paths::downloadsDirectory(); !downloads.isEmpty())
        folders << downloads;
    for (const QString& folder : folders) {
        QString path = Paths::unusedName(Paths::join(folder, name), QStringLiteral(".csv"));
        error = WholeFileWriter::writeAll(path, bytes, WholeFileWriter::Access::OwnerOnly);
        if (error.isEmpty())
            return path;
    }
    return {};
}
} // namespace

QCoro::Task<> ImportScreen::importRows(bool validOnly) {
    if (!m_ready || m_importing || (m_refused > 0 && !validOnly) || m_rows->size() == m_refused)
        co_return;
    QPointer<ImportScreen> self(this);
    QPointer<QWidget> window = this->window();
    m_importing = true;
    m_confirm->setEnabled(false);
    m_confirmValid->setEnabled(false);
    m_summary->setText(tr("Préparation des lignes…"));
    // How far the write is, in the bar; "Annuler" stops it from here on.
    QPointer<QProgressBar> bar = m_progress;
    const auto progress = std::make_shared<InsertProgress>([bar](std::size_t done, std::size_t total) {
        if (!bar)
            return;
        bar->setRange(0, 1000);
        bar->setValue(total == 0 ? 1000 : static_cast<int>(done * 1000 / total));
        bar->setFormat(ImportScreen::tr("%1 / %2 lignes").arg(count(done), count(total)));
    });
    m_writing = progress;
    m_progress->setRange(0, 0);
    m_progress->setVisible(true);
    const std::size_t refused = validOnly ? m_refused : 0;
    // The lines to write and the refused rows kept first (no valid row goes in while the others
    // could be lost), off the window's thread.
    struct Prepared {
        std::vector<LineWrite> inserts;
        QString refusedPath;
        QString failure;
    };
    auto preparing = ImportWorker::instance().run([rows = m_rows, import = m_import, prefix = m_saveKeyPrefix,
                                                   path = m_filePath, refused] {
        Prepared prepared;
        prepared.inserts.reserve(rows->size());
        for (const CsvImport::Row& row : *rows)
            if (row.article)
                prepared.inserts.push_back(LineWrite{LineWrite::Insert, *row.article,
                                                     prefix + QLatin1Char(':') + QString::number(row.line)});
        if (refused > 0)
            prepared.refusedPath = writeRefusedRows(import.refusedRowsFile(*rows), path, prepared.failure);
        return prepared;
    });
    Prepared prepared;
    try {
        prepared = co_await std::move(preparing);
    } catch (...) {
        prepared.failure = errorText(std::current_exception()); // said below, nothing written
    }
    std::vector<LineWrite> inserts = std::move(prepared.inserts);
    const std::shared_ptr<StockLines> lines = m_lines;
    const QString shopId = lines->shopId();
    const std::int64_t type = m_import.type();
    const QByteArray fingerprint = m_import.fingerprint();
    const QString listName = m_listName;
    std::size_t written = 0;
    QString failure = prepared.failure;
    const QString refusedPath = prepared.refusedPath;
    bool cancelled = progress->isCancelled();
    if (failure.isEmpty() && !cancelled) {
        if (self)
            m_summary->setText(tr("Écriture de %1 ligne(s)…").arg(count(inserts.size())));
        try {
            auto writing = lines->insertAll(std::move(inserts), progress);
            written = co_await std::move(writing);
        } catch (const InsertCancelled&) {
            cancelled = true;
        } catch (...) {
            failure = errorText(std::current_exception());
        }
    }
    if ((cancelled || !failure.isEmpty()) && !refusedPath.isEmpty())
        QFile::remove(refusedPath);
    if (self) {
        m_writing.reset();
        m_progress->setVisible(false);
        m_cancel->setEnabled(true);
    }
    if (cancelled) {
        logLine(QStringLiteral("⏹️ Import annulé, rien n'a été enregistré (« %1 »)").arg(listName));
        TransientMessage::show(window, tr("⏹️ Import annulé : rien n'a été enregistré"));
        if (self) {
            m_importing = false;
            showRows();
            emit importFailed(tr("Import annulé"));
        }
        co_return;
    }
    if (!failure.isEmpty()) {
        logLine(QStringLiteral("❌ Import refusé, rien n'a été enregistré : ") + failure);
        reportFailure(window, tr("❌ Import refusé, rien n'a été enregistré : ") + failure);
        if (self) {
            m_importing = false;
            showRows();
            emit importFailed(failure);
        }
        co_return;
    }
    logLine(QStringLiteral("✅ %1 lignes importées dans « %2 »").arg(written).arg(listName));
    QString done = tr("✅ %1 ligne(s) importée(s) dans « %2 »").arg(count(written), listName);
    if (refused > 0) {
        logLine(QStringLiteral("📄 %1 lignes refusées gardées dans %2").arg(refused).arg(refusedPath));
        done += tr(" · %1 ligne(s) refusée(s) gardée(s) dans %2 : corrigez-les, puis importez ce fichier")
                    .arg(count(refused), QDir::toNativeSeparators(refusedPath));
    }
    try {
        auto noting = ImportRecord::add(shopId, type, fingerprint, static_cast<std::int64_t>(written));
        co_await std::move(noting);
    } catch (...) {
        // The lines are in; only a second import of the file would go unnoticed: said with them.
        const QString reason = errorText(std::current_exception());
        logLine(QStringLiteral("⚠️ Import non noté : ") + reason);
        done += tr(" — ⚠️ ce fichier n'a pas pu être noté (%1) : l'importer encore ne serait pas "
                   "signalé")
                    .arg(reason);
    }
    TransientMessage::show(window, done, TransientMessage::kFailureMs);
    if (!self)
        co_return;
    emit imported(written);
    if (PageStack* stack = PageStack::of(this))
        stack->pop();
}
