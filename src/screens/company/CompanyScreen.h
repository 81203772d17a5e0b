#pragma once

#include "model/Boutique.h"

#include <QCoroTask>
#include <QWidget>

#include <map>
#include <vector>

class CompanyTableModel;
struct ShopStockRead;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// "Toute l'entreprise": the stock of every label in every shop of the company, local and server
// shops alike, a column per shop with the total and its value; searched, sorted, totalled and
// exported as the lists are. The shops are read at once, each filling its column as it comes; a
// shop that cannot be read is named with the reason and the others still show. Enter or a double
// click on a shop's cell opens that shop on that label.
class CompanyScreen final : public QWidget {
    Q_OBJECT
  public:
    // The title of the screen, of its report and of its exported files.
    static QString title();

    explicit CompanyScreen(std::vector<Boutique> shops, QWidget* parent = nullptr);

    CompanyTableModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    // Whether every shop has answered (read, or said why not).
    bool isComplete() const { return m_answered == m_shops.size(); }

    // Opens the shop of the table's column `column` on the label of row `row` (a shop's cell).
    void openCell(int row, int column);
    // "Transférer": the label of the table's current row, from the current cell's shop (or the first
    // that holds some) to another.
    void startTransfer();
    // The rows shown as a CSV file in the downloads folder; gives its path. Throws on failure.
    QString writeCsv() const;

  signals:
    // A shop has answered; `complete` once every one has.
    void shopAnswered(bool complete);
    // Shops of the servers were added to this till from the view ("Ajouter les N boutiques du
    // serveur"): the chooser lists them and opens the view again with them.
    void serverShopsJoined(const std::vector<Boutique>& shops);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The width a label's column keeps on a narrow window.
    static constexpr int kLabelLeast = 160;

    // A shop read alone (a shop file, or a shop's column read anew).
    QCoro::Task<> readShop(std::size_t shop);
    // The server shops `shops` of one server, read together.
    QCoro::Task<> readServerShops(std::vector<std::size_t> shops);
    // A shop's answer into its column and its problems.
    void takeRead(std::size_t shop, const ShopStockRead& read);
    // A shop's column read anew (after a transfer).
    void readAgain(const QString& shopId);
    void showState();
    void attachExportMenu(QPushButton* button);

    std::vector<Boutique> m_shops;
    std::size_t m_answered = 0;
    // By shop: why it was not read, or what its rows are (this till's copy, lines left out).
    std::map<std::size_t, QStringList> m_problems;
    CompanyTableModel* m_model;
    QLineEdit* m_search;
    QLabel* m_problemText;
    QLabel* m_totals;
    QTableView* m_table;
};
