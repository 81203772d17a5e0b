#pragma once

#include "model/Boutique.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;
class ServerShopsModel;

// "Boutiques du serveur", opened from "Nouvelle boutique" ("Voir les boutiques du serveur"): the
// shops of the server typed that its account may open (name, town, lines, newest line), those this
// till has marked. "Ouvrir cette boutique" (or Enter on a row) asks to join the one picked, by its
// own id: the shop dialog stores it (the password first) and the chooser opens it. A window of its
// own, sized to its list, over the shop dialog.
class ServerShopsDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit ServerShopsDialog(QWidget* parent);

    ServerShopsModel* model() const { return m_model; }
    // Reads the shops of `server` with `password` (libpq's password file when empty); the shops of
    // this till (the stored record) are marked. A failure is said in the dialog.
    QCoro::Task<> list(QString server, QString password);
    // While the shop picked is being stored.
    void setBusy(bool busy);
    void showError(const QString& text);

  signals:
    void joinRequested(const Boutique& shop);

  public:
    void reject() override;

  private:
    void requestJoin();
    void showPicked();

    ServerShopsModel* m_model;
    QTableView* m_view;
    QLabel* m_message;
    QLabel* m_error;
    QPushButton* m_join;
    bool m_busy = false;
};
