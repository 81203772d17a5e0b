#pragma once

#include "db/ArticleQueries.h"
#include "screens/stock/ArticleListParams.h"
#include "screens/stock/ArticleTableModel.h"

#include <QCoroTask>
#include <QWidget>

class EntryPanel;
class QLabel;
class QLineEdit;
class QTableView;

// One list of stock lines: the label and date searches, the total value of an all-kinds list,
// the table, and the entry panel when the list has one.
class ArticleListView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 40;

    explicit ArticleListView(ArticleListParams params, QWidget* parent = nullptr);

    const ArticleListParams& params() const { return m_params; }
    FetchParams fetchParams() const;
    ArticleTableModel* model() const { return m_model; }
    // The shop this list belongs to, fixed when the list is made: a save that ends after the user
    // left the shop still goes to its file.
    const QString& shopId() const { return m_shopId; }
    // Whether the last load failed (the list then shows its error and "Réessayer").
    bool loadFailed() const;
    EntryPanel* entryPanel() const { return m_panel; }
    QTableView* table() const { return m_table; }

    // Reads the lines of this list and shows them all (again after a write); a failure is shown in
    // the list and in the window, never as an empty shop.
    QCoro::Task<> loadLines();
    // Fetches with this list's parameters and indexes the labels off the user-interface thread.
    static QCoro::Task<LoadedLines> fetchLoaded(FetchParams params);
    // Shows a new load: every line, whatever the searches hold.
    void showLoaded(LoadedLines loaded);
    void applyFilters();
    void pickFilterDate();
    void confirmDelete(const Article& line);

  signals:
    // A load or a save's reload has been put in the table.
    void linesShown();
    // A load failed; the list shows why and "Réessayer".
    void linesFailed();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<> deleteConfirmed(Article line, QPointer<QWidget> dialog);
    void showLoadFailure(const QString& reason);
    void fitToWindow();

    QWidget* m_errorPanel = nullptr;
    QLabel* m_errorText = nullptr;
    ArticleListParams m_params;
    QString m_shopId;
    QWidget* m_filterBar;
    QLineEdit* m_labelSearch;
    QLineEdit* m_dateSearch;
    QLabel* m_total = nullptr;
    QTableView* m_table;
    ArticleTableModel* m_model;
    EntryPanel* m_panel = nullptr;
};
