#pragma once

#include "model/Boutique.h"

#include <QCoroTask>
#include <QWidget>

#include <vector>

class QPushButton;

// In "Toute l'entreprise", when this till has shops on a server that holds others this till does
// not have (made by other tills, given to this account): "Ajouter les N boutiques du serveur" adds
// them all to this till, each by its own id. Hidden otherwise; the servers are read in the
// background.
class ServerShopsOffer final : public QWidget {
    Q_OBJECT
  public:
    explicit ServerShopsOffer(std::vector<Boutique> shops, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    // The shops offered (read from the servers), empty until they answered.
    const std::vector<Boutique>& offered() const { return m_offered; }

  signals:
    // The shops are in the stored record: the company view reads them.
    void joined(const std::vector<Boutique>& shops);

  private:
    QCoro::Task<> look(std::vector<Boutique> shops);
    QCoro::Task<> joinAll();

    std::vector<Boutique> m_offered;
    QPushButton* m_button;
};
