#include "screens/stock/ListExport.h"

#include "core/Clock.h"
#include "core/LogLine.h"
#include "core/Paths.h"
#include "db/BackupNames.h"
#include "model/CsvFormat.h"
#include "screens/stock/ArticleTableModel.h"
#include "store/ShopOperations.h"
#include "ui/TransientMessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>

QString ListExport::csvPath(const QString& shopName, const QString& listName, const QDate& day) {
    const QString downloads = Paths::downloadsDirectory();
    if (downloads.isEmpty())
        return QString();
    return Paths::unusedName(Paths::join(downloads, safeFileNamePart(shopName) + QLatin1Char('_') +
                                                        safeFileNamePart(listName) + QLatin1Char('_') +
                                                        day.toString(QStringLiteral("yyyy-MM-dd"))),
                             QStringLiteral(".csv"));
}

void ListExport::attachMenu(QPushButton* button, std::function<ArticleTableModel*()> shown,
                            std::function<QString()> listName) {
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("exportMenu"));
    auto* csv = menu->addAction(QStringLiteral("Fichier CSV (tableur)"));
    csv->setObjectName(QStringLiteral("exportCsvAction"));
    button->setMenu(menu);
    QObject::connect(csv, &QAction::triggered, button, [button, shown, listName] {
        ArticleTableModel* model = shown();
        const auto shop = currentBoutique();
        if (model && shop)
            start(model, button->window(), shop->nom, listName());
    });
}

ListExport* ListExport::start(ArticleTableModel* model, QWidget* window, const QString& shopName,
                              const QString& listName) {
    auto* exporting =
        new ListExport(model, window, csvPath(shopName, listName, Clock::current().now().date()));
    if (exporting->m_path.isEmpty()) {
        QTimer::singleShot(0, exporting, [exporting] {
            exporting->finish(QStringLiteral("dossier des téléchargements introuvable"));
        });
        return exporting;
    }
    QTimer::singleShot(0, exporting, &ListExport::copySlice);
    return exporting;
}

ListExport::ListExport(ArticleTableModel* model, QWidget* window, QString path)
    : QObject(model), m_model(model), m_window(window), m_path(std::move(path)) {
    // Any change of the shown rows while they are copied: the copy starts again.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { m_changed = true; });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { m_changed = true; });
    m_progress = new QProgressDialog(QStringLiteral("Export en cours…"), QString(), 0, 100, window);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(QStringLiteral("Export"));
    m_progress->setCancelButton(nullptr);
    m_progress->setMinimumDuration(300);
    m_progress->setAutoClose(false);
    m_progress->setValue(0);
}

void ListExport::copySlice() {
    if (!m_model)
        return finish(QStringLiteral("la liste a été fermée"));
    if (m_changed) {
        m_changed = false;
        m_rows.clear();
    }
    const int count = m_model->rowCount();
    if (m_rows.empty())
        m_rows.reserve(static_cast<size_t>(count));
    const int from = static_cast<int>(m_rows.size());
    const int to = std::min(count, from + kSliceRows);
    for (int row = from; row < to; ++row)
        m_rows.push_back(m_model->lineAt(row));
    if (m_progress)
        m_progress->setValue(count > 0 ? 50 * to / count : 50);
    if (to < count) {
        QTimer::singleShot(0, this, &ListExport::copySlice);
        return;
    }
    write();
}

void ListExport::write() {
    std::vector<ArticleTableModel::Column> columns;
    QStringList titles;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const ArticleTableModel::Column column = m_model->columnKind(c);
        if (column == ArticleTableModel::Actions)
            continue;
        columns.push_back(column);
        titles << Csv::text(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    QPointer<ListExport> self(this);
    QThreadPool::globalInstance()->start(
        [self, rows = std::move(m_rows), columns, titles, path = m_path, typeCode = m_model->typeCode()] {
            auto report = [self](auto call) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, call] {
                        if (self)
                            call(*self);
                    },
                    Qt::QueuedConnection);
            };
            QString error;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                error = file.errorString();
            } else {
                file.write(Csv::kByteOrderMark);
                file.write(Csv::line(titles).toUtf8());
                QString chunk;
                for (size_t i = 0; i < rows.size(); ++i) {
                    QStringList cells;
                    for (const ArticleTableModel::Column column : columns)
                        cells << ArticleTableModel::exportCell(rows[i], column, typeCode);
                    chunk += Csv::line(cells);
                    if ((i + 1) % 20'000 == 0 || i + 1 == rows.size()) {
                        file.write(chunk.toUtf8());
                        chunk.clear();
                        const int percent = 50 + static_cast<int>(50 * (i + 1) / rows.size());
                        report([percent](ListExport& e) {
                            if (e.m_progress)
                                e.m_progress->setValue(percent);
                        });
                    }
                }
                if (!file.commit())
                    error = file.errorString();
            }
            report([error](ListExport& e) { e.finish(error); });
        });
}

void ListExport::finish(const QString& error) {
    if (m_progress)
        m_progress->deleteLater();
    if (error.isEmpty()) {
        logLine(QStringLiteral("Export réussi ✅ : ") + Paths::shown(m_path));
        TransientMessage::show(m_window, QStringLiteral("Export réussi ✅ : ") + Paths::shown(m_path));
    } else {
        logLine(QStringLiteral("❌ Échec de l'export : ") + error);
        TransientMessage::show(m_window, QStringLiteral("❌ Échec de l'export : ") + error,
                               TransientMessage::kFailureMs, TransientMessage::Kind::Failure);
    }
    emit finished(error.isEmpty() ? m_path : QString(), error);
    deleteLater();
}
