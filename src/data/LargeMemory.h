#pragma once
// Large buffers (a data file's bytes, a table's cells) are touched page by
// page as they fill; where the system offers huge pages, asking for them
// turns hundreds of page faults into one per 2 MiB.
#include <cstddef>

namespace filbrac::data {

// A hint for the whole 2 MiB stretches inside [data, data + size); small
// buffers and systems without the hint are left as they are.
void preferHugePages(void* data, std::size_t size);

} // namespace filbrac::data
