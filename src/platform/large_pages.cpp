#include "platform/large_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ks {

void AdviseLargePages(void* data, std::size_t bytes) {
  const long page = sysconf(_SC_PAGESIZE);
  if (data == nullptr || page <= 0) return;
  const auto size = static_cast<std::uintptr_t>(page);
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + size - 1) / size * size;  // whole pages only
  const std::uintptr_t end = (begin + bytes) / size * size;
  if (end <= first) return;
  // A refusal (no huge page support) leaves ordinary pages, which is fine.
  (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace ks
