#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

// "Nouveau compte…": a till account's name and its password, typed twice. Checked here first (the
// same rules as the server's side), then `make` runs; its failure shows in the dialog, which stays
// open; done, the dialog closes.
class NewAccountDialog final : public QDialog {
    Q_OBJECT
  public:
    using Make = std::function<QCoro::Task<>(QString name, QString password)>;
    NewAccountDialog(QWidget* parent, Make make);

  private:
    QCoro::Task<> create();
    void showError(const QString& text);
    void setBusy(bool busy);
    void reject() override;

    Make m_make;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QLineEdit* m_again;
    QLabel* m_error;
    bool m_busy = false;
};
