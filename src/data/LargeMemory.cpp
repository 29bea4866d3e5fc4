/*
 * Rounds a buffer's start up and its end down to 2 MiB and gives the kernel advice only on what
 * lies between, so memory next to the buffer is left out.
 */
#include "LargeMemory.h"

#include <cstdint>

#include <sys/mman.h>

namespace filbrac::data {

void preferHugePages(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHugePage - 1);
    // A buffer from 1 MiB to 3 MiB gives 2 MiB for both ends, hence no call.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint: its failure changes nothing
#else
    (void)data;
    (void)size;
#endif
}

} // namespace filbrac::data
