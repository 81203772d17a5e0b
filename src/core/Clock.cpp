#include "core/Clock.h"

namespace {
class SystemClock final : public Clock {
  public:
    LocalDateTime now() const override { return LocalDateTime::currentLocal(); }
};

const Clock*& installed() {
    static const Clock* clock = nullptr;
    return clock;
}
} // namespace

const Clock& Clock::current() {
    static const SystemClock system;
    return installed() ? *installed() : system;
}

void Clock::install(const Clock* clock) {
    installed() = clock;
}
