#pragma once

// Keeps the memory of discarded big lists for the next load instead of handing it back to the
// system at once: a million lines are then read into memory that is already mapped.
void keepFreedMemoryForReuse();
