/*
 * Keeps the window's number style in one process-wide atomic, so any thread can read it without a
 * lock while another sets it.
 */
#include "model/NumberStyle.h"

#include <atomic>

namespace {
std::atomic<NumberStyle> g_style{NumberStyle::French};
} // namespace

NumberStyle numberStyle() {
    return g_style.load(std::memory_order_relaxed);
}

void setNumberStyle(NumberStyle style) {
    g_style.store(style, std::memory_order_relaxed);
}

bool takesPlural(long long count, NumberStyle style) {
    return style == NumberStyle::French ? count > 1 || count < -1 : count != 1;
}
