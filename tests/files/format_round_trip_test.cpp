// Every format of the format table: a saved range loads back into the same
// bytes. A format added to the table is covered without a new test.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "file_fixture.hpp"
#include "files/format_table.hpp"

namespace ks {
// Names the row in the messages of a failing case.
void PrintTo(const FileFormatRow& row, std::ostream* os) {
  *os << row.name;
}
}  // namespace ks

namespace ks::test {
namespace {

std::vector<FileFormatRow> TransferableRows() {
  std::vector<FileFormatRow> rows;
  for (const FileFormatRow& row : FileFormats())
    if (row.Loadable() && row.save != nullptr) rows.push_back(row);
  return rows;
}

class FormatRoundTrip : public FilesTest, public ::testing::WithParamInterface<FileFormatRow> {};

TEST_P(FormatRoundTrip, SavedRangeLoadsBackIntoTheSameBytes) {
  const FileFormatRow& row = GetParam();
  // An odd start and a short last line; formats with wider addresses also
  // cross the 64 KiB boundary.
  const std::int32_t first = row.address_space_16 ? 0x1001 : 0xFF81;
  std::mt19937 gen(7);
  std::vector<std::uint8_t> data(770);
  for (auto& b : data) b = static_cast<std::uint8_t>(gen());
  const std::int32_t last = first + static_cast<std::int32_t>(data.size()) - 1;
  Fill(first, data);
  buffer.BSIZE = buffer.CBSIZE;
  const std::string path = Path("round-trip");
  ASSERT_EQ(files.SaveBufferToFile(path, row.code, first, last), kTransferDone);

  buffer.FILLBUFFER(0x5A);
  ASSERT_EQ(Load(path, row.code, row.CarriesAddresses() ? 0 : first), kTransferDone);
  EXPECT_EQ(Bytes(first, static_cast<std::int32_t>(data.size())), data);
  EXPECT_EQ(buffer.RBUFFER(first - 1), 0x5A);
  EXPECT_EQ(buffer.RBUFFER(last + 1), 0x5A);
  EXPECT_FALSE(files.state.incomplete);
  EXPECT_TRUE(dialogs.informs.empty());
  EXPECT_TRUE(halt.messages.empty());
}

// The formats the dialogs and the command line offer are the first rows, and
// exactly those both load and save. (Checked here rather than at compile
// time: a sanitizer build cannot compare function addresses in a constant.)
TEST(FormatTable, WorkingFormatsAreTheFirstRows) {
  const auto rows = FileFormats();
  for (int code = 0; code < static_cast<int>(rows.size()); ++code) {
    SCOPED_TRACE(rows[static_cast<std::size_t>(code)].name);
    const FileFormatRow& row = rows[static_cast<std::size_t>(code)];
    EXPECT_EQ(row.Loadable() && row.save != nullptr, code < kWorkingFormats);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatRoundTrip, ::testing::ValuesIn(TransferableRows()),
                         [](const auto& info) { return std::string(info.param.cli_name); });

}  // namespace
}  // namespace ks::test
