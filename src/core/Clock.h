#pragma once

#include "model/LocalDateTime.h"

// The source of the current local date-time; tests install a fixed one.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;

    // The clock in use: the system's unless a test installed another (not owned).
    static const Clock& current();
    static void install(const Clock* clock);
};
