#pragma once

#include "model/Boutique.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class ServerShopsModel;

// The part of "Ajouter une boutique" that joins a shop another till put on the server: "Voir les
// boutiques du serveur" lists the shops the account may open (name, town, lines, newest line), the
// ones this till has marked; "Ouvrir cette boutique" (or Enter on a row) asks to join the one
// picked, by its own id. The dialog stores it (its password first) and opens it.
class ServerShopsPart final : public QWidget {
    Q_OBJECT
  public:
    explicit ServerShopsPart(QWidget* parent = nullptr);

    ServerShopsModel* model() const { return m_model; }
    QPushButton* listButton() const { return m_list; }
    // Reads the shops of `server` with `password` (libpq's password file when empty); the shops of
    // this till (the stored record) are marked. A failure is said in the part.
    QCoro::Task<> list(QString server, QString password);
    // The list is no longer the typed server's (another server typed).
    void clear();
    void setBusy(bool busy);

  signals:
    void joinRequested(const Boutique& shop);
    // The part grew or shrank (the dialog fits its size).
    void resized();

  private:
    void requestJoin();
    void showPicked();

    ServerShopsModel* m_model;
    QPushButton* m_list;
    QTableView* m_view;
    QLabel* m_message;
    QPushButton* m_join;
    bool m_busy = false;
};
