#include "core/MemoryTuning.h"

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
#endif
}
