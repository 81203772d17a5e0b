#pragma once

#include "model/Article.h"
#include "screens/stock/ListReport.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class ArticleListView;
class ArticleTableModel;
class QAction;
class QProgressDialog;
class QPushButton;
class QWidget;

// Writes the rows a list shows (after its searches and its sort) to a CSV file in the downloads
// folder, without holding the window up: the rows are copied a slice per turn of the event loop
// (again from the start if the list changes meanwhile), then written on a pool thread. A progress
// dialog shows while it lasts; a message names the file at the end, or says why it failed.
class ListExport final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kSliceRows = 50'000;
    // A report longer than this many pages is made only once the user has said yes.
    static constexpr int kPagesWithoutAsking = 50;

    // Starts the export of what `model` shows; the messages go to `window`.
    static ListExport* start(ArticleTableModel* model, QWidget* window, const QString& shopName,
                             const QString& listName);
    // Gives `button` the export menu ("Fichier CSV (tableur)", "Document PDF", "Imprimer…") for
    // the list `shown` gives at the time, named `listName`, of the selected shop.
    static void attachMenu(QPushButton* button, std::function<ArticleListView*()> shown,
                           std::function<QString()> listName);
    // The export menu of `button` ("Fichier CSV (tableur)", "Document PDF", "Imprimer…"), opened
    // with Alt+E, printing with Ctrl+P; the caller connects its actions.
    struct MenuActions {
        QAction* csv;
        QAction* pdf;
        QAction* print;
    };
    static MenuActions addMenu(QPushButton* button);
    // Runs `write` (which gives the path of the file it wrote, or throws) and says in `window` where
    // the file is, or why it failed.
    static void writeShown(QWidget* window, const std::function<QString()>& write);
    // Whether the report of what `view` shows may be made: a long one is asked about first (it is
    // drawn while the window waits).
    static bool reportWanted(const ArticleListView& view, QWidget* window);
    // The report of what `view` shows as a PDF file in the downloads folder
    // ("<shop>_<list>_<yyyy-MM-dd>.pdf"); gives its path. Throws on failure.
    static QString writePdf(const ArticleListView& view, const QString& shopName, const QString& listName);
    // The same report on a printer the user picks.
    static void print(const ArticleListView& view, const QString& shopName, const QString& listName,
                      QWidget* window);
    // A report made ready (any table of the window) as a PDF file in the downloads folder; gives
    // its path. Throws on failure.
    static QString writeReportPdf(const ListReport::Content& content);
    // A report made ready on a printer the user picks.
    static void printReport(const ListReport::Content& content, QWidget* window);
    // "<shop>_<list>_<yyyy-MM-dd>.csv" in the downloads folder, never a name that exists.
    static QString csvPath(const QString& shopName, const QString& listName, const QDate& day);
    static QString downloadPath(const QString& shopName, const QString& listName, const QDate& day,
                                const QString& extension);

    ~ListExport() override;

  signals:
    // The file is written (`error` empty) or could not be.
    void finished(const QString& path, const QString& error);

  private:
    ListExport(ArticleTableModel* model, QWidget* window, QString path);
    void copySlice();
    void write();
    void finish(const QString& error);

    QPointer<ArticleTableModel> m_model;
    QPointer<QWidget> m_window;
    QPointer<QProgressDialog> m_progress;
    QString m_path;
    std::vector<Article> m_rows;
    bool m_changed = false;
};
