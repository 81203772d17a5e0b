#pragma once

#include "screens/stock/ArticleListParams.h"
#include "screens/stock/ArticleTableModel.h"
#include "store/StockLines.h"

#include <QCoreApplication> // QT_TRANSLATE_NOOP
#include <QCoroTask>
#include <QWidget>

#include <memory>

class EntryPanel;
class QLabel;
class QScrollArea;
class QLineEdit;
class QTableView;

// One list of stock lines: the label and date searches, the total value of an all-kinds list,
// the table, and the entry panel when the list has one. It shows a list of the shop's line owner
// and writes through it.
class ArticleListView final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 40;
    // Where a count or a sum shows while the rows are still on their way.
    static constexpr const char* kFiguresLoading = QT_TRANSLATE_NOOP("ArticleListView", "Chargement…");
    // While the sums of a file another program made are counted (its first opening).
    static constexpr const char* kFiguresCounting =
        QT_TRANSLATE_NOOP("ArticleListView", "Totaux en cours de calcul…");

    // `lines` is the owner of the shop's lines; without one, the list makes its own for the
    // selected shop.
    explicit ArticleListView(ArticleListParams params, std::shared_ptr<StockLines> lines = nullptr,
                             QWidget* parent = nullptr);
    ~ArticleListView() override;

    const ArticleListParams& params() const { return m_params; }
    FetchParams fetchParams() const;
    ArticleTableModel* model() const { return m_model; }
    // The shop this list belongs to, fixed when the list is made: a save that ends after the user
    // left the shop still goes to its file.
    const QString& shopId() const { return m_lines->shopId(); }
    // Whether the last load failed (the list then shows its error and "Réessayer").
    bool loadFailed() const;
    // Whether the rows are still on their way ("Chargement…" shows).
    bool isLoading() const;
    EntryPanel* entryPanel() const { return m_panel; }
    QTableView* table() const { return m_table; }

    // Reads the lines of this list again; a failure is shown in the list and in the window,
    // never as an empty shop.
    QCoro::Task<> reload();
    // Puts the cursor where typing starts: the entry panel's label, else the label search.
    void focusFirstField();
    void applyFilters();
    // Shows the rows of `label` (the label search set to it), the cursor in the search.
    void searchLabel(const QString& label);
    // The searches in force, for a report ("« riz » · 2024-05-17"); empty when none.
    QString searchesText() const;
    void pickFilterDate();
    // "vente de 3 du 17/05/2024": a line as the delete question names it.
    static QString lineText(const Article& line);
    void confirmDelete(const Article& line);

  signals:
    // A load or a write's change has been put in the table.
    void linesShown();
    // A load failed; the list shows why and "Réessayer".
    void linesFailed();
    // "Historique de la ligne" in a row's menu: the versions of line `id`.
    void lineHistoryRequested(std::int64_t id);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildFilterBar();
    // The menu of row `row` at `at` (the screen's coordinates).
    void showLineMenu(int row, const QPoint& at);
    // What an empty list says, as the list and its searches stand.
    QString emptyText() const;
    // The model highlights the row of the table's current cell.
    void followCurrentRow();
    void buildTable();
    void buildErrorPanel();
    void buildEntryPanel(const std::shared_ptr<StockList>& list);
    QCoro::Task<> deleteConfirmed(Article line, QPointer<QWidget> dialog);
    void showListState();
    void showTotals();
    // What the figures say while the list's rows are not all in.
    QString figuresPendingText() const;
    void showLoadFailure(const QString& reason);
    // Each column as wide as its title or a typical cell needs, the label the rest (see the body).
    void shareColumnWidths(int width);
    void fitToWindow();

    QWidget* m_errorPanel = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_loading = nullptr;
    QLabel* m_shownTotals = nullptr;
    QLabel* m_emptyText = nullptr; // over an empty table: what to do
    ArticleListParams m_params;
    std::shared_ptr<StockLines> m_lines;
    int m_syncSubscription = 0; // a server shop's waiting lines, marked in the table
    std::uint64_t m_reportedGeneration = 0;
    // Whether the user has set a column's width (the table then stops sharing its width).
    bool m_userColumnWidths = false;
    bool m_sharingColumns = false;
    QWidget* m_filterBar;
    QLineEdit* m_labelSearch;
    QLineEdit* m_dateSearch;
    QLabel* m_total = nullptr;
    QTableView* m_table = nullptr;
    ArticleTableModel* m_model;
    EntryPanel* m_panel = nullptr;
    QScrollArea* m_panelScroll = nullptr;
};
