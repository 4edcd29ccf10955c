#include "platform/large_pages.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace ks {
namespace {

// The VmFlags of the mapping that holds `addr`, from /proc/self/smaps.
std::string VmFlags(const void* addr) {
  const auto a = reinterpret_cast<std::uintptr_t>(addr);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &lo, &hi) == 2 && line.find(':') > line.find(' '))
      inside = a >= lo && a < hi;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line;
  }
  return {};
}

bool Advised(const void* addr) {
  return VmFlags(addr).find(" hg") != std::string::npos;
}

TEST(LargePages, AdvisesTheWholePagesOfTheRange) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = 64 * page;
  auto* base = static_cast<std::uint8_t*>(
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(base, MAP_FAILED);
  ASSERT_FALSE(VmFlags(base).empty());
  if (madvise(base + 60 * page, page, MADV_HUGEPAGE) != 0) {
    munmap(base, size);
    GTEST_SKIP() << "no transparent huge pages in this kernel";
  }
  // A range that starts and ends inside pages: only the pages it holds whole.
  AdviseLargePages(base + 10, 32 * page);
  EXPECT_FALSE(Advised(base));
  EXPECT_TRUE(Advised(base + page));
  EXPECT_TRUE(Advised(base + 31 * page));
  EXPECT_FALSE(Advised(base + 32 * page));
  // Less than a page, or nothing: no advice, no failure.
  AdviseLargePages(base + 40 * page + 1, page);
  EXPECT_FALSE(Advised(base + 40 * page));
  AdviseLargePages(nullptr, size);
  munmap(base, size);
}

}  // namespace
}  // namespace ks
