// What the configuration store relies on from its file operations, checked
// against both: the memory files of the store's tests and fuzz targets, and
// the POSIX files the program uses (in a folder of the test's own).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/posix_config_file_io.hpp"
#include "settings/config_file_io.hpp"
#include "support/memory_config_file_io.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

struct IoRow {
  const char* name;
  std::function<std::unique_ptr<ConfigFileIo>()> make;
  // A path in `dir` whose folder takes no new files.
  std::function<std::string(ConfigFileIo& io, const test::TempFolder& dir)> locked;
};

class ConfigFileIoContract : public ::testing::TestWithParam<IoRow> {
 protected:
  std::unique_ptr<ConfigFileIo> io_ = GetParam().make();
  test::TempFolder dir_{"ks-config-contract"};
  std::string path_ = dir_.File("kestrosim.INI");
};

TEST_P(ConfigFileIoContract, AMissingFileReadsAsMissing) {
  std::string out = "left over";
  EXPECT_FALSE(io_->Stamp(path_).exists);
  EXPECT_EQ(io_->ReadPrefix(path_, 100, out), ReadStatus::kMissing);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(io_->Rename(path_, path_ + ".other"));
  EXPECT_FALSE(io_->Remove(path_));
}

TEST_P(ConfigFileIoContract, ReplacedContentsReadBackWithANewStamp) {
  ASSERT_TRUE(ReplaceFileContents(*io_, path_, "[COMMON]\r\nKEY=1\r\n"));
  const FileStamp first = io_->Stamp(path_);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 17u);
  std::string out;
  ASSERT_EQ(io_->ReadPrefix(path_, 100, out), ReadStatus::kRead);
  EXPECT_EQ(out, "[COMMON]\r\nKEY=1\r\n");
  ASSERT_EQ(io_->ReadPrefix(path_, 8, out), ReadStatus::kRead);
  EXPECT_EQ(out, "[COMMON]");

  ASSERT_TRUE(ReplaceFileContents(*io_, path_, "[COMMON]\r\nKEY=22\r\n"));
  EXPECT_NE(io_->Stamp(path_), first);
  ASSERT_EQ(io_->ReadPrefix(path_, 100, out), ReadStatus::kRead);
  EXPECT_EQ(out, "[COMMON]\r\nKEY=22\r\n");
}

TEST_P(ConfigFileIoContract, TheStepsOfAReplacement) {
  std::string temp;
  const int h = io_->CreateTempBeside(path_, temp);
  ASSERT_GE(h, 0);
  EXPECT_NE(temp, path_);
  EXPECT_TRUE(io_->Write(h, "ab"));
  EXPECT_TRUE(io_->Write(h, "cd"));
  EXPECT_TRUE(io_->Sync(h));
  EXPECT_TRUE(io_->Close(h));
  ASSERT_TRUE(io_->Rename(temp, path_));
  EXPECT_FALSE(io_->Stamp(temp).exists);
  std::string out;
  ASSERT_EQ(io_->ReadPrefix(path_, 100, out), ReadStatus::kRead);
  EXPECT_EQ(out, "abcd");
  EXPECT_TRUE(io_->Remove(path_));
  EXPECT_FALSE(io_->Stamp(path_).exists);
}

// Whether a file could be saved is known before trying: a folder that takes
// no new files refuses the replacement that MayReplaceFileContents refused.
TEST_P(ConfigFileIoContract, AFolderThatTakesNoNewFilesIsKnownBeforehand) {
  EXPECT_TRUE(io_->MayCreateBeside(path_));
  EXPECT_TRUE(MayReplaceFileContents(*io_, path_));
  ASSERT_TRUE(ReplaceFileContents(*io_, path_, "[A]\r\n"));
  EXPECT_TRUE(MayReplaceFileContents(*io_, path_));

  const std::string locked = GetParam().locked(*io_, dir_);
  EXPECT_FALSE(io_->MayCreateBeside(locked));
  EXPECT_FALSE(MayReplaceFileContents(*io_, locked));
  std::string temp;
  EXPECT_LT(io_->CreateTempBeside(locked, temp), 0);
  EXPECT_FALSE(ReplaceFileContents(*io_, locked, "[A]\r\n"));
  EXPECT_FALSE(io_->Stamp(locked).exists);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileIoContract,
    ::testing::Values(IoRow{"Memory", [] { return std::make_unique<MemoryConfigFileIo>(); },
                            [](ConfigFileIo& io, const test::TempFolder& dir) {
                              static_cast<MemoryConfigFileIo&>(io).read_only_folders.insert(
                                  dir.File("locked"));
                              return dir.File("locked/kestrosim.INI");
                            }},
                      // A folder that is not there takes no files, even from root.
                      IoRow{"Posix", [] { return std::make_unique<PosixConfigFileIo>(); },
                            [](ConfigFileIo&, const test::TempFolder& dir) {
                              return dir.File("missing/kestrosim.INI");
                            }}),
    [](const ::testing::TestParamInfo<IoRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ks
