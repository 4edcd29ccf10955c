/*
 * Checks that TrailerCheckBytes and TrailerCheckFile give the same result code for the same bytes.
 * Fewer than four bytes, a missing file and a directory are all reported as unreadable.
 */
#include "common/trailer_check.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace ks {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(TrailerCheck, KnownVectorsAndResultCodes) {
  struct Case {
    const char* name;
    Bytes bytes;
    int expect;
  };
  const Case cases[] = {
      {"abc with its value", {'a', 'b', 'c', 0x64, 0x00, 0x9D, 0xC8}, kTrailerOk},
      {"empty payload", {0xFF, 0xFF, 0xFF, 0xFF}, kTrailerOk},
      {"one payload byte changed", {'a', 'b', 'd', 0x64, 0x00, 0x9D, 0xC8}, kTrailerMismatch},
      {"trailer byte changed", {'a', 'b', 'c', 0x64, 0x00, 0x9D, 0xC9}, kTrailerMismatch},
      {"three bytes", {0xFF, 0xFF, 0xFF}, kTrailerUnreadable},
      {"nothing", {}, kTrailerUnreadable},
  };
  test::TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrailerCheckBytes(c.bytes), c.expect);
    EXPECT_EQ(TrailerCheckFile(dir.Write("f.bin", c.bytes)), c.expect);
  }
  EXPECT_EQ(TrailerCheckFile(dir.File("missing")), kTrailerUnreadable);
  EXPECT_EQ(TrailerCheckFile(dir.path()), kTrailerUnreadable);  // a directory
}

// The file is read in 32 KiB blocks and the pump is called on every 65th block, so 70 blocks give
// one call.
TEST(TrailerCheck, LargeFileAcrossBlocksPumpsEvery65thBlock) {
  // 70 blocks of 32 KiB plus a tail: one pump call, and the same verdict as
  // the in-memory check.
  Bytes data(70 * 32768 + 123);
  std::mt19937 gen(7);
  for (auto& b : data) b = static_cast<std::uint8_t>(gen());
  const std::uint32_t v = TrailerValue(data);
  // Appends the value low byte first.
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  test::TempFolder dir;
  const auto path = dir.Write("big.bin", data);
  int pumps = 0;
  Pump pump([](void* ctx) { ++*static_cast<int*>(ctx); }, &pumps);
  EXPECT_EQ(TrailerCheckFile(path, &pump), kTrailerOk);
  EXPECT_EQ(pumps, 1);
  // Flipping one payload bit must turn the verdict into a mismatch.
  data[40000] ^= 1;
  EXPECT_EQ(TrailerCheckFile(dir.Write("big2.bin", data)), kTrailerMismatch);
}

}  // namespace
}  // namespace ks
