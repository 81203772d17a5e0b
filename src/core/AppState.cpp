/*
 * Leaves creating and keeping the single state to ProcessInstance.
 */
#include "core/AppState.h"

AppState& AppState::instance() {
    return ProcessInstance<AppState>::get();
}
