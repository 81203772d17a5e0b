#pragma once

#include "core/ProcessInstance.h"

#include "core/Observable.h"
#include "model/Entreprise.h"

#include <QString>

#include <memory>
#include <optional>

using EntreprisePtr = std::shared_ptr<const Entreprise>;

// The two process-wide observable values. Company records are compared by identity (every newly
// published record notifies), selected ids by content.
class AppState final {
  public:
    static AppState& instance();

    Observable<EntreprisePtr> entreprise;
    Observable<std::optional<QString>> selectedBoutiqueId;

  private:
    friend class ProcessInstance<AppState>;
    AppState() = default;
};
