#pragma once

#include <QThreadPool>

#include <cstddef>
#include <utility>

// A million lines take a while to free: past kReleaseOffThreadCount items, `value` is freed on a
// pool thread, away from the window and from the workers' queues; a small one here.
inline constexpr std::size_t kReleaseOffThreadCount = 10'000;

template <typename Value> void releaseOffThread(Value value, std::size_t count) {
    if (count > kReleaseOffThreadCount)
        QThreadPool::globalInstance()->start([held = std::move(value)] {});
}

template <typename Container> void releaseOffThread(Container container) {
    const std::size_t count = container.size();
    releaseOffThread(std::move(container), count);
}
