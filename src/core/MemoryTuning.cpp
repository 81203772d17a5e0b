#include "core/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ where it is glibc's

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepFreedMemoryForReuse() {
#ifdef __GLIBC__
    // Lists of up to a few hundred megabytes come from the heap, and freed memory below that
    // stays mapped: mapping fresh pages cost as much as reading the rows.
    constexpr int kBytes = 256 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kBytes);
    mallopt(M_TRIM_THRESHOLD, kBytes);
    // Every thread allocates from the one heap: the database thread builds the lists, and a
    // thread's own heap holds at most 64 MB, so a list of a million lines (80 MB) would be mapped
    // afresh at every load.
    mallopt(M_ARENA_MAX, 1);
#endif
}
