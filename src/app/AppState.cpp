/*
 * Creates the process-wide state on first use; resetting drops it, so the next call starts afresh.
 */
#include "app/AppState.h"

namespace {
std::unique_ptr<AppState>& holder() {
    static std::unique_ptr<AppState> state;
    return state;
}
} // namespace

AppState& AppState::instance() {
    if (!holder())
        holder().reset(new AppState);
    return *holder();
}

void AppState::resetForTests() {
    holder().reset();
}
