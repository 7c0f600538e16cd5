// Channel arrays of hundreds of megabytes are read, handed out, released and read again, channel after
// channel. Memory fresh from the system costs far more than the reading itself (on the machines we measured,
// faulting in a new 100 MB array took twenty times as long as filling it from the page cache), so freed blocks
// stay in the heap for the next array instead of going back to the system at once: large blocks come from the
// heap, and up to 1 GB of free heap is kept.
#include <malloc.h>

namespace {
[[gnu::constructor]] void keepLargeBlocksForReuse()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}
}  // namespace
