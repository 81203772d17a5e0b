#pragma once

#include "model/Boutique.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QLabel;
class QScrollArea;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ServerAuthorityField;
class ServerShopsDialog;

// The two shop dialogs: "Nouvelle boutique" (name and town, "Créer") and "Modifier la boutique"
// ("Nom", "Ville", "Enregistrer"), with an "Avancé" part for a shop kept on a server (its
// connection string, never a password, the server's certificate authority, and "Tester la
// connexion"). The confirm button runs the operation and closes the dialog only when it
// succeeds. "Nouvelle boutique" with a server typed also lists the server's shops to join one
// that another till made (ServerShopsDialog).
class ShopDialog final : public QDialog {
    Q_OBJECT
  public:
    static ShopDialog* newShop(QWidget* parent);
    static ShopDialog* editShop(QWidget* parent, const Boutique& shop);

    QLineEdit* nameEdit() const { return m_name; }
    // Opens "Avancé" with the cursor in the server's field.
    void showServerPart();
    QLineEdit* townEdit() const { return m_town; }
    // The shop the dialog created or saved, once it has closed with it.
    std::optional<Boutique> result() const { return m_result; }
    // The shop made on a server bears the name of another shop of that server.
    bool sameNameElsewhere() const { return m_sameNameElsewhere; }

  signals:
    void shopReady(const Boutique& shop);
    // A shop of the server joined: it is in the stored record; the chooser opens it.
    void shopJoined(const Boutique& shop);

  public:
    // While its operation runs the dialog cannot be closed: what it stores always reaches the
    // chooser.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    ShopDialog(QWidget* parent, const QString& title, const QString& nameLabel, const QString& townLabel,
               const QString& confirmText);
    QCoro::Task<> create();
    QCoro::Task<> save();
    QCoro::Task<> testConnection();
    // "Voir les boutiques du serveur": the server's shops in a window of their own, to join one.
    QCoro::Task<> listServerShops();
    // After a connection tested: says how many shops of the server this till does not have.
    QCoro::Task<> sayServerShops(QString server, QString password);
    QCoro::Task<> join(Boutique shop, ServerShopsDialog* list);
    // The confirm button says what it makes: a new shop here, or a new one on the server typed.
    void nameConfirm();
    // The server's connection string typed, or nothing (the shop stays on this computer).
    std::optional<QString> server() const;
    // Refuses, with the reason, a connection string that holds a password.
    bool serverIsAcceptable();
    // Puts a password typed in libpq's password file (never in the preferences), the dialog busy;
    // false when it cannot (the reason shown, the dialog no longer busy) or the dialog went away.
    QCoro::Task<bool> keepPassword();
    // The server's certificate authority (ServerAuthorityField), put in `layout`.
    void addAuthorityPart(QVBoxLayout* layout);
    // Keeps the authority file chosen for the server typed, the dialog busy; false when it cannot
    // (the reason shown, the dialog no longer busy) or the dialog went away.
    QCoro::Task<bool> keepAuthority();
    // Awaits `keeping` (a file kept for the server); when it fails, the dialog no longer busy says
    // why after `failurePrefix` and puts the cursor in `focus`. False then, or when the dialog went.
    QCoro::Task<bool> keptOrSaid(QCoro::Task<> keeping, QString failurePrefix, QWidget* focus);
    void setBusy(bool busy);
    // Sized to show every text whole (after a part or a message appears).
    void fitContents();

  public:
    // Sized to show every text whole within `room` (the screen's free part; none: as high as the
    // texts need), the server part scrolling when the room is too low for it.
    void fitInto(const QRect& room);

  private:
    static constexpr int kLeastAdvancedHeight = 120;
    void showError(const QString& text);

    QLineEdit* m_name;
    QLineEdit* m_town;
    QLineEdit* m_server;
    QLineEdit* m_password;
    ServerAuthorityField* m_authority = nullptr;
    QWidget* m_advanced;
    QScrollArea* m_advancedScroll;
    QPushButton* m_advancedToggle;
    QLabel* m_connectionResult;
    std::optional<Boutique> m_editing;
    std::optional<Boutique> m_result;
    QLabel* m_error;
    QPushButton* m_confirm;
    QPushButton* m_testButton;
    // "Nouvelle boutique": the server's shops are offered to join.
    bool m_offersServerShops = false;
    QString m_confirmText;
    bool m_sameNameElsewhere = false;
    bool m_busy = false;
};
