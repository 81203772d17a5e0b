#pragma once

#include <QCoroTask>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class AppBar;
class StockLines;
class ArticleListView;
class QLabel;
class QPushButton;
class QTabBar;
struct SyncState;
class QVBoxLayout;

// The working screen of the selected shop: its name, the way back to the shop chooser, the
// critical stock page, the backup, and four tabs of lines.
class ShopScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit ShopScreen(QWidget* parent = nullptr);
    ~ShopScreen() override;

    QTabBar* tabBar() const { return m_tabs; }
    ArticleListView* currentList() const { return m_list; }
    // Reads the title again from the published company record.
    void refreshTitle();
    // "Hors ligne — 3 opérations en attente".
    static QString offlineText(std::int64_t waiting);

  protected:
    bool event(QEvent* event) override;

  private:
    void showTab(int index);
    // The lists, and the day's copy of the file.
    void openLists();
    // The shop's file is missing and `copy` is its newest daily copy: the user chooses.
    // Asks what to do with a shop whose file is missing or `emptied`: its newest daily `copy`
    // restored, or an empty start; going back to the shops otherwise.
    QCoro::Task<> openLostFile(bool emptied, std::optional<QString> copy);
    void backUp();
    // "Importer": a CSV file into the list shown (its preview page).
    QCoro::Task<> importFile();
    // "Transférer" the label of the current row of "Articles" to another shop.
    void startTransfer();
    // "Historique": the shop's, or (`currentLine`) that of the line chosen in a list of lines.
    void showHistory(bool currentLine);
    // The history page: the shop's, or line `line`'s.
    void openHistory(std::optional<std::int64_t> line);
    // Where a server shop's sync stands (the server away, the copy first read), and its writes to
    // review.
    void buildSyncBanner();
    void showSyncState(const SyncState& state);

    AppBar* m_bar;
    QTabBar* m_tabs;
    QVBoxLayout* m_body;
    ArticleListView* m_list = nullptr;
    // The shop's loaded lines, shared by its lists and the critical page.
    std::shared_ptr<StockLines> m_lines;
    int m_entrepriseSubscription = 0;
    QWidget* m_offlineBanner = nullptr;
    QLabel* m_offlineText = nullptr;
    QLabel* m_rightsNote = nullptr; // the till's account can do more, or less, than a till's
    QPushButton* m_retry = nullptr;
    QPushButton* m_review = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_transferButton = nullptr;
    QPushButton* m_tillsButton = nullptr; // "Postes et droits", for the owner's account
    int m_syncSubscription = 0;
};
