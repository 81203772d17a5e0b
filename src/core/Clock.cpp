/*
 * Gives the system's local time unless another clock is installed; both functions use the same
 * Replaceable slot.
 */
#include "core/Clock.h"

#include "core/Replaceable.h"

namespace {
class SystemClock final : public Clock {
  public:
    LocalDateTime now() const override { return LocalDateTime::currentLocal(); }
};
} // namespace

const Clock& Clock::current() {
    // Static, because callers receive a reference that outlives this call.
    static const SystemClock system;
    return Replaceable<const Clock>::current(system);
}

void Clock::install(const Clock* clock) {
    Replaceable<const Clock>::install(clock);
}
