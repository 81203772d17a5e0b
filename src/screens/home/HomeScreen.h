#pragma once

#include "model/Boutique.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class Card;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QWidget;
class FlowLayout;
class WebView;

// The shop chooser: the shops as cards, the shop dialogs and menu, and the two web links.
class HomeScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit HomeScreen(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::vector<Boutique>& shops() const { return m_shops; }
    static std::vector<Boutique> webLinks();

    void openShopMenu(const Boutique& shop);
    void openAddDialog();
    // "Toute l'entreprise": every shop's stock at once.
    void openCompany();
    // `showServer`: with "Avancé" open, to move the shop to a server.
    void openEditDialog(const Boutique& shop, bool showServer = false);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QCoro::Task<> load();
    // The names and towns of the server shops as their servers hold them (another till renamed one),
    // and the shops removed from their server, read in the background.
    QCoro::Task<> followNames();
    QCoro::Task<> chooseShop(Boutique shop);
    QCoro::Task<> removeShop(Boutique shop);
    QCoro::Task<> bringHome(Boutique shop);
    void openLink(const Boutique& link);
    // Makes the shop cards again; the keyboard focus goes to the card of `focusedShopId`, else to
    // the first card, else to "Ajouter une boutique".
    void rebuildShopCards(const QString& focusedShopId = {});
    // The cards of shops `from` on, a screenful at most; the next ones after the window has had
    // its turn (a company of 200 shops sees its chooser drawn before the last card is made).
    void addShopCards(std::uint64_t generation, std::size_t from, const QString& focusedShopId);
    Card* makeCard(const Boutique& record, QWidget* parent);
    static constexpr std::size_t kCardsAtOnce = 24;

    bool m_loading = true;
    std::vector<Boutique> m_shops;
    QSet<QString> m_removedFromServer;
    std::uint64_t m_cardsGeneration = 0; // the cards being made belong to the latest rebuild
    QStackedLayout* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QWidget* m_shopArea;
    FlowLayout* m_shopFlow;
    QLabel* m_emptyText;
    QWidget* m_addButton;
    QPushButton* m_companyButton;
    std::vector<QWidget*> m_linkCards;
};
