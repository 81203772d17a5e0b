#pragma once

#include "model/Boutique.h"
#include "store/StockTransfer.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;

// "Transférer": moves a quantity of one label from a shop to another of the company in one step
// (see transferStock). The label is the one the user was on; the giving shop is proposed (the open
// shop, or the cell's), the receiving one chosen among the others; what the giving shop holds, when
// known, is said and not exceeded. The dialog closes once the transfer is written; a failure is
// shown in it, and "Transférer" again sends the same transfer (stored once).
class TransferDialog final : public QDialog {
    Q_OBJECT
  public:
    // Opens the dialog on `label` (none when the user is on no row), or says in the window why it
    // cannot (no row, fewer than two shops) and gives none. `stocks`: each shop's stock of the
    // label, by shop id, where it is known. Once a transfer is made the window says so.
    static TransferDialog* ask(QWidget* parent, const std::optional<QString>& label,
                               std::vector<Boutique> shops, const QString& givingId,
                               std::map<QString, std::int64_t> stocks);

    QComboBox* givingBox() const { return m_giving; }
    // The giving shop stays the one proposed (a transfer from the open shop).
    void fixGiving();
    QComboBox* receivingBox() const { return m_receiving; }
    QSpinBox* quantityBox() const { return m_quantity; }

    // Told of a server shop (its id) once its line, sent from this till's journal, is on the server.
    void setWhenSent(std::function<void(const QString& shopId)> whenSent) {
        m_whenSent = std::move(whenSent);
    }
    // Told once a transfer made here is undone with the message's "Annuler" (the dialog is gone
    // by then): `giving` and `receiving` as the transfer had them.
    void setWhenUndone(std::function<void(const Boutique& giving, const Boutique& receiving)> whenUndone) {
        m_whenUndone = std::move(whenUndone);
    }

  signals:
    void transferred(const TransferOutcome& outcome, const Boutique& giving, const Boutique& receiving);

  public:
    void reject() override; // not while the transfer is being written

  private:
    TransferDialog(QWidget* parent, QString label, std::vector<Boutique> shops, const QString& givingId,
                   std::map<QString, std::int64_t> stocks);
    // What the window says once a transfer is made.
    static QString doneText(const TransferOutcome& outcome, const Boutique& giving,
                            const Boutique& receiving);
    QCoro::Task<> transfer();
    // The transfer back: the same quantity of the label, as the receiving shop spells it, from the
    // receiving shop to the giving one; what happened is said in `window`.
    static QCoro::Task<> undo(QPointer<QWidget> window, TransferOutcome done, Boutique giving,
                              Boutique receiving, std::function<void(const QString& shopId)> whenSent,
                              std::function<void(const Boutique&, const Boutique&)> whenUndone);
    void showGiving();
    void formChanged();
    void showError(const QString& text);
    void setBusy(bool busy);

    QString m_label;
    std::vector<Boutique> m_shops;
    std::map<QString, std::int64_t> m_stocks;
    QString m_key; // the transfer's, kept while the form stays the same
    std::function<void(const QString& shopId)> m_whenSent;
    std::function<void(const Boutique&, const Boutique&)> m_whenUndone;
    QComboBox* m_giving;
    QComboBox* m_receiving;
    QSpinBox* m_quantity;
    QLabel* m_stock;
    QLabel* m_error;
    bool m_busy = false;
    bool m_givingFixed = false;
};
