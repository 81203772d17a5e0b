#pragma once

#include "db/ServerDirectory.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class ServerConnection;
class TillAccountsModel;

// "Postes et droits": the owner's page of a server. The tills' accounts, whether each may log in,
// the shops each is given and what its tills last said of their copies; new accounts, shops given
// and taken back, accounts disabled, shops removed from the server. Every change goes to the server
// at once and its tills are told (see ServerAccounts); results say so at the bottom of the window,
// failures in the page. A till's account is told that only the owner's does this.
class TillsAndRightsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit TillsAndRightsScreen(QString server, QWidget* parent = nullptr);

    TillAccountsModel* model() const { return m_model; }
    // Reads the accounts and the shops again.
    QCoro::Task<> reload();

  private:
    // Runs `work` on the server, then says `done` (or the failure) and reads the page again.
    QCoro::Task<> change(std::function<void(ServerConnection&)> work, QString done);
    // The account chosen in the table, or empty (said so).
    QString chosenAccount();
    void newAccount();
    void giveShop();
    void withdrawShop();
    void toggleLogin();
    void removeShop();
    void showFailure(const QString& text);
    void chosenChanged();

    QString m_server;
    TillAccountsModel* m_model;
    QTableView* m_view;
    QLabel* m_note;
    QPushButton* m_new;
    QPushButton* m_give;
    QPushButton* m_withdraw;
    QPushButton* m_disable;
    QPushButton* m_remove;
    std::vector<ServerDirectory::Shop> m_shops;
    bool m_busy = false;
};
