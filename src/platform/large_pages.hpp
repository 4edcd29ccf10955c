#pragma once

#include <cstddef>

namespace ks {

// Asks the kernel to back the whole pages of [data, data + bytes) with
// transparent huge pages where it can (madvise MADV_HUGEPAGE). A 16 MiB buffer
// filled by a load then takes a handful of page faults instead of four
// thousand. Nothing happens where huge pages are switched off; the memory
// works the same either way.
void AdviseLargePages(void* data, std::size_t bytes);

}  // namespace ks
