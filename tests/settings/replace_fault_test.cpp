// Failures while the configuration file is replaced: whatever step fails,
// the file keeps its old bytes and no temporary file stays behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/posix_config_file_io.hpp"
#include "settings/common_block.hpp"
#include "settings/config_store.hpp"
#include "settings/options_file.hpp"
#include "support/temp_folder.hpp"

namespace ks {
namespace {

enum class Fail { kNone, kRead, kCreate, kWriteAtOnce, kDiskFullHalfway, kSync, kClose, kRename };

// The real file system, with one step made to fail.
class FaultyIo final : public PosixConfigFileIo {
 public:
  Fail fail = Fail::kNone;
  int temp_created = 0;

  ReadStatus ReadPrefix(const std::string& path, std::size_t limit, std::string& out) override {
    if (fail == Fail::kRead) return ReadStatus::kFailed;  // EIO, or no permission
    return PosixConfigFileIo::ReadPrefix(path, limit, out);
  }
  int CreateTempBeside(const std::string& path, std::string& temp) override {
    if (fail == Fail::kCreate) return -1;
    ++temp_created;
    return PosixConfigFileIo::CreateTempBeside(path, temp);
  }
  bool Write(int h, std::string_view data) override {
    if (fail == Fail::kWriteAtOnce) return false;
    if (fail == Fail::kDiskFullHalfway) {
      PosixConfigFileIo::Write(h, data.substr(0, data.size() / 2));
      return false;  // ENOSPC after half of it
    }
    return PosixConfigFileIo::Write(h, data);
  }
  bool Sync(int h) override { return fail != Fail::kSync && PosixConfigFileIo::Sync(h); }
  bool Close(int h) override {
    const bool closed = PosixConfigFileIo::Close(h);  // the handle is gone either way
    return fail != Fail::kClose && closed;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return fail != Fail::kRename && PosixConfigFileIo::Rename(from, to);
  }
};

const Fail kFaults[] = {Fail::kCreate, Fail::kWriteAtOnce, Fail::kDiskFullHalfway,
                        Fail::kSync,   Fail::kClose,       Fail::kRename};

const std::string kOriginal =
    "[Window size]\r\nLeft=10\r\nTop=10\r\n[Files]\r\nFile1=/data/a.hex\r\n"
    "File format1=1, 0, 4095\r\n[Other options]\r\nSound=1\r\n";

TEST(ReplaceFault, SingleWriteLeavesOriginalUntouched) {
  for (Fail f : kFaults) {
    SCOPED_TRACE(static_cast<int>(f));
    test::TempFolder dir;
    const std::string file = dir.File("kestrosim.INI");
    test::WriteBytes(file, kOriginal);
    FaultyIo io;
    io.fail = f;
    ConfigStore store(io);
    store.SetFileName(file);
    EXPECT_FALSE(store.WriteConfigValue("Files", "File1", "/data/b.hex"));
    EXPECT_FALSE(store.WriteConfigValue("New section", "k", "v"));
    EXPECT_EQ(test::ReadBytes(file), kOriginal);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"kestrosim.INI"});
    EXPECT_EQ(store.ReadConfigValue("Files", "File1"), "/data/a.hex");
  }
}

TEST(ReplaceFault, SaveOptionsIsAllOrNothing) {
  for (Fail f : kFaults) {
    SCOPED_TRACE(static_cast<int>(f));
    test::TempFolder dir;
    const std::string file = dir.File("kestrosim.INI");
    test::WriteBytes(file, kOriginal);
    FaultyIo io;
    io.fail = f;
    ConfigStore store(io);
    ProgramOptions o;
    o.Window.Left = 99;
    o.RecentFiles.push_back({"/data/c.hex", 1, 0, 10});
    EXPECT_FALSE(SaveOptions(store, file, o));
    EXPECT_EQ(test::ReadBytes(file), kOriginal);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{"kestrosim.INI"});
    EXPECT_LE(io.temp_created, 1);  // one replacement for the whole save
  }
  // Without a fault the same save goes through.
  test::TempFolder dir;
  const std::string file = dir.File("kestrosim.INI");
  test::WriteBytes(file, kOriginal);
  FaultyIo io;
  ConfigStore store(io);
  EXPECT_TRUE(SaveOptions(store, file, ProgramOptions{}));
  EXPECT_EQ(io.temp_created, 1);
  EXPECT_NE(test::ReadBytes(file), kOriginal);
}

// A file that cannot be read: every option takes its default, and nothing
// is written over it (a write would lose what could not be read).
TEST(ReplaceFault, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
  test::TempFolder dir;
  const std::string file = dir.File("kestrosim.INI");
  test::WriteBytes(file, kOriginal);
  FaultyIo io;
  io.fail = Fail::kRead;
  ConfigStore store(io);
  ProgramOptions o;
  LoadOptions(store, file, "/opt", o);
  EXPECT_EQ(o.Window.Left, 20);
  EXPECT_EQ(o.SoundType, 0);
  EXPECT_EQ(ReadCommonBlock(io, file, o), 1);
  EXPECT_FALSE(SaveOptions(store, file, o));
  EXPECT_FALSE(store.WriteConfigValue("A", "x", "1"));
  EXPECT_EQ(test::ReadBytes(file), kOriginal);
  EXPECT_EQ(io.temp_created, 0);
}

// A configuration file the user made read-only stays as it is, also for
// root, whom the system would let replace it; the save reports a failure.
TEST(ReplaceFault, ReadOnlyFileIsNotReplaced) {
  struct Case {
    const char* what;
    mode_t mode;
    bool through_link;
    bool written;
  };
  const Case cases[] = {
      {"read-only for all", 0444, false, false},
      {"read-only for the owner only", 0400, false, false},
      {"read-only file behind a link", 0444, true, false},
      {"writable", 0640, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder dir;
    const std::string real = dir.File(c.through_link ? "real.INI" : "kestrosim.INI");
    const std::string file = dir.File("kestrosim.INI");
    test::WriteBytes(real, kOriginal);
    if (c.through_link) std::filesystem::create_symlink(real, file);
    ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
    FaultyIo io;
    ConfigStore store(io);
    store.SetFileName(file);
    EXPECT_EQ(store.WriteConfigValue("Files", "File1", "/data/b.hex"), c.written);
    ProgramOptions o;
    o.Window.Left = 99;
    EXPECT_EQ(SaveOptions(store, file, o), c.written);
    if (!c.written) {
      EXPECT_EQ(test::ReadBytes(real), kOriginal);
      EXPECT_EQ(io.temp_created, 0);
    } else {
      EXPECT_NE(test::ReadBytes(real), kOriginal);
    }
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(dir.Entries().size(), c.through_link ? 2u : 1u);
  }
}

TEST(ReplaceFault, MissingFileStaysMissing) {
  test::TempFolder dir;
  const std::string file = dir.File("kestrosim.INI");
  FaultyIo io;
  io.fail = Fail::kDiskFullHalfway;
  ConfigStore store(io);
  store.SetFileName(file);
  EXPECT_FALSE(store.WriteConfigValue("A", "x", "1"));
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
}  // namespace ks
