#include "core/MemoryTuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

// Under AddressSanitizer memory comes from its own allocator, which the tuning does not reach.
#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_FROM_SANITIZER 1
#endif
#endif

#if defined(__GLIBC__) && !defined(MEMORY_FROM_SANITIZER)
#include <sys/resource.h>

namespace {
long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The pages first touched by a fresh block of `bytes`, written once per page.
long faultsOfABlock(std::size_t bytes) {
    const long before = pageFaults();
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    for (std::size_t i = 0; i < bytes; i += 4096)
        block[i] = 1;
    const long faults = pageFaults() - before;
    std::free(const_cast<char*>(block));
    return faults;
}
} // namespace

// A big list read again (on the database thread, as lists are) takes the memory the last one freed
// instead of mapping fresh pages: those cost as much as reading the rows.
TEST(MemoryTuningTest, ABigBlockFreedIsTakenAgainWithoutMappingFreshPages) {
    keepFreedMemoryForReuse();
    constexpr std::size_t kBytes = 100 * 1024 * 1024; // a million lines and more
    long first = 0, second = 0;
    std::thread reader([&] {
        first = faultsOfABlock(kBytes);
        second = faultsOfABlock(kBytes);
    });
    reader.join();
    EXPECT_GT(first, 1000); // the pages are mapped once…
    EXPECT_LT(second, 100) << "then used again (" << first << " faults the first time)";
}
#endif
