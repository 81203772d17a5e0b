#pragma once

#include "db/ShopJournal.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QTableWidget;
class ShopSync;

// "À vérifier": the writes of this till the server refused when they were sent (a line another
// till changed or deleted meanwhile, an inventory label another till took), each beside what the
// server holds and why. The user keeps one (sent again over what the server holds) or drops it.
class ReviewScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit ReviewScreen(std::shared_ptr<ShopSync> sync, QWidget* parent = nullptr);

    // A line as the table shows it: "Vente · Riz · quantité 2 · prix 2,5 · 17/05/2024 14:03".
    static QString describe(const Article& line);
    // "Ajout", "Modification", "Suppression".
    static QString describeKind(LineWrite::Kind kind);

  private:
    QCoro::Task<> reload();
    QCoro::Task<> settleCurrent(bool keep);

    std::shared_ptr<ShopSync> m_sync;
    QTableWidget* m_table;
    QPushButton* m_keep;
    QPushButton* m_drop;
    std::vector<WriteToReview> m_writes;
};
