#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// "Autorité de certification du serveur (facultatif)" in the shop dialog's "Avancé": a file chosen
// with "Choisir un fichier…" (object name `authorityButton`) and a note (`authorityNote`) saying
// which one is kept for the server typed (see ServerAuthority). The file chosen is copied only when
// the dialog stores the shop or tests the connection (keep()).
class ServerAuthorityField final : public QWidget {
    Q_OBJECT
  public:
    explicit ServerAuthorityField(QWidget* parent);

    // The connection string typed (nothing: the shop stays on this computer); the note follows it.
    void setServer(const std::optional<QString>& server);
    // Copies the file chosen, if any, as the authority of `server`'s server, on the server worker;
    // throws in French when it cannot (the file then stays chosen).
    QCoro::Task<> keep(QString server);

  private:
    void choose();
    void showNote();

    QLabel* m_note;
    std::optional<QString> m_server;
    QString m_chosen; // the file picked, not yet kept
};
