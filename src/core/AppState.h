#pragma once

#include "core/ProcessInstance.h"

#include "core/Observable.h"
#include "model/Entreprise.h"

#include <QString>

#include <memory>
#include <optional>

using EntreprisePtr = std::shared_ptr<const Entreprise>;

// The two process-wide observable values, and what this run has already told the user. Company records are
// compared by identity (every newly published record notifies), selected ids by content.
class AppState final {
  public:
    static AppState& instance();

    Observable<EntreprisePtr> entreprise;
    Observable<std::optional<QString>> selectedBoutiqueId;
    // Whether this run has already said that the computer's clock is behind the shop's copies.
    bool clockSetBackSaid = false;
    // The label the next shop screen opens on ("Articles", searched for it): asked by the company
    // view, taken by the screen that opens.
    std::optional<QString> labelToShow;

  private:
    friend class ProcessInstance<AppState>;
    AppState() = default;
};
